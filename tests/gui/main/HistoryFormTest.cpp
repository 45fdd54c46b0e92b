// The History command and its dialog over a real run history file.

#include "HistoryForm.h"

#include "DeliveryHistory.h"
#include "MainFormFixture.h"
#include "RunHistory.h"
#include "RunHistoryCsv.h"
#include "RunHistoryModel.h"

#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTreeView>

namespace {

using namespace std::chrono_literals;

class HistoryFormTest : public MainFormTest {
protected:
    QString HistoryFile() const { return folder.filePath(RunHistory::FileName()); }

    // count runs of the task a minute apart, the newest an hour ago; every
    // seventh failed, every eleventh asked for by an OPC client.
    void Record(const QString& task, int count)
    {
        RunHistory history(HistoryFile(), TheSystemClock(), 0);
        ASSERT_TRUE(history.Open());
        const SystemTimePoint newest = TheSystemClock().Now() - 1h;
        for (int i = count - 1; i >= 0; --i) {
            RunRecord run;
            run.task = task;
            run.queued = newest - std::chrono::minutes(i);
            run.started = run.queued + 1s;
            run.ended = run.queued + 3s;
            run.requester = i % 11 == 0 ? RunRequester::OpcClient : RunRequester::Schedule;
            run.client = i % 11 == 0 ? QStringLiteral("SCADA") : QString();
            run.outcome =
                i % 7 == 0 ? RunOutcome::Ended(2, "template missing\n") : RunOutcome::Success();
            run.command = QStringLiteral("\"%1.fr3\" -csilent #%2").arg(task).arg(i);
            ASSERT_TRUE(history.Record(run));
        }
    }

    std::vector<RunRecord> Stored(const RunQuery& query) const
    {
        RunHistory history(HistoryFile(), TheSystemClock(), 0);
        EXPECT_TRUE(history.OpenExisting());
        return history.Runs(query);
    }

    static QString Cell(const RunHistoryModel& model, int row, int column)
    {
        return model.data(model.index(row, column)).toString();
    }

    static QComboBox* Filter(const THistoryForm& form)
    {
        return form.findChild<QComboBox*>(QStringLiteral("OutcomeFilter"));
    }
    static QLabel* Message(const THistoryForm& form)
    {
        return form.findChild<QLabel*>(QStringLiteral("MessageLabel"));
    }
    static QPushButton* CopyButton(const THistoryForm& form)
    {
        return form.findChild<QPushButton*>(QStringLiteral("CopyCsvButton"));
    }
};

TEST_F(HistoryFormTest, TheListsContextMenusOpenTheSelectedTasksHistory)
{
    Record(QStringLiteral("Вторая"), 3);
    Record(QStringLiteral("Первая"), 2);
    auto form = Open();
    QAction* history = form->Command("HistoryMenuItem");
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->text(), QStringLiteral("История запусков"));
    for (const char* menu : {"PopupMenu1", "PopupMenu2"})
        EXPECT_TRUE(form->findChild<QMenu*>(QString::fromLatin1(menu))->actions().contains(history))
            << menu;

    int opened = 0;
    SetNextModalHandler([&opened](QDialog& dialog) {
        ++opened;
        auto& historyForm = static_cast<THistoryForm&>(dialog);
        EXPECT_EQ(historyForm.windowTitle(), QStringLiteral("История запусков: Вторая"));
        ASSERT_NE(historyForm.Model(), nullptr);
        EXPECT_EQ(historyForm.Model()->rowCount(), 3);
        EXPECT_TRUE(Message(historyForm)->isHidden());
    });
    form->TasksListView()->clearSelection();
    form->HistoryMenuItemClick();
    EXPECT_EQ(opened, 0) << "no row selected";
    form->TasksListView()->setCurrentItem(form->TasksListView()->topLevelItem(1));
    history->trigger();
    EXPECT_EQ(opened, 1);
}

TEST_F(HistoryFormTest, RunsComeNewestFirstPageByPageAndARunRecordedMeanwhileIsNotRepeated)
{
    Record(QStringLiteral("Вторая"), 250);
    Record(QStringLiteral("Первая"), 30);
    THistoryForm dialog(QStringLiteral("Вторая"), HistoryFile());
    RunHistoryModel& model = *dialog.Model();
    ASSERT_EQ(model.rowCount(), RunHistoryModel::PageSize);
    EXPECT_TRUE(model.canFetchMore({}));

    const RunRecord& newest = model.Run(0);
    EXPECT_EQ(newest.command, QStringLiteral("\"Вторая.fr3\" -csilent #0"));
    EXPECT_EQ(Cell(model, 0, RunHistoryModel::Queued),
              DateTimeToStr(ToLocalDateTime(newest.queued)));
    EXPECT_EQ(Cell(model, 0, RunHistoryModel::Ended),
              DateTimeToStr(ToLocalDateTime(*newest.ended)));
    EXPECT_EQ(Cell(model, 0, RunHistoryModel::Requester), QStringLiteral("SCADA"));
    EXPECT_EQ(Cell(model, 1, RunHistoryModel::Requester), QStringLiteral("по расписанию"));
    EXPECT_EQ(Cell(model, 0, RunHistoryModel::Outcome),
              QStringLiteral("ошибка, код 2: шаблон отсутствует или повреждён: template missing"));
    EXPECT_EQ(Cell(model, 1, RunHistoryModel::Outcome), QStringLiteral("успешно"));
    EXPECT_EQ(model.headerData(RunHistoryModel::Started, Qt::Horizontal).toString(),
              QStringLiteral("Начата"));

    Record(QStringLiteral("Вторая"), 1); // newer than every run shown
    while (model.canFetchMore({}))
        model.fetchMore({});
    ASSERT_EQ(model.rowCount(), 250);
    for (int row = 1; row < model.rowCount(); ++row) {
        EXPECT_EQ(model.Run(row).task, QStringLiteral("Вторая"));
        EXPECT_LT(model.Run(row).queued, model.Run(row - 1).queued) << row;
    }
}

TEST_F(HistoryFormTest, TimesAreNeverCutAndAnOpcRunNamesItsUserBesideTheSession)
{
    Record(QStringLiteral("Вторая"), 12);
    {
        RunHistory history(HistoryFile(), TheSystemClock(), 0);
        ASSERT_TRUE(history.Open());
        RunRecord run{.task = QStringLiteral("Вторая"),
                      .requester = RunRequester::OpcClient,
                      .client = QStringLiteral("ClientSession1"),
                      .user = QStringLiteral("оператор"),
                      .queued = TheSystemClock().Now()};
        run.ended = run.queued + 1s;
        ASSERT_TRUE(history.Record(run));
    }
    for (const int width : {800, 1400}) {
        SCOPED_TRACE(width);
        THistoryForm dialog(QStringLiteral("Вторая"), HistoryFile());
        dialog.resize(width, 420);
        dialog.show();
        QCoreApplication::processEvents();
        const RunHistoryModel& model = *dialog.Model();
        EXPECT_EQ(Cell(model, 0, RunHistoryModel::Requester),
                  QStringLiteral("оператор (ClientSession1)"));
        auto* view = dialog.findChild<QTreeView*>(QStringLiteral("RunsView"));
        for (const int column : {RunHistoryModel::Queued, RunHistoryModel::Started,
                                 RunHistoryModel::Ended, RunHistoryModel::Requester}) {
            EXPECT_GE(view->header()->sectionSize(column),
                      static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(column))
                << "column " << column << " shows its longest text whole";
            EXPECT_GE(view->header()->sectionSize(column),
                      view->fontMetrics().horizontalAdvance(Cell(model, 0, column)))
                << column;
        }
        for (int column = 0; column < model.columnCount(); ++column)
            EXPECT_EQ(model.data(model.index(0, column), Qt::ToolTipRole).toString(),
                      Cell(model, 0, column))
                << "the whole text as tooltip, column " << column;
    }
}

TEST_F(HistoryFormTest, TheFilterShowsOneOutcomeAndTheCopyHoldsEveryRunItFinds)
{
    Record(QStringLiteral("Вторая"), 250);
    Record(QStringLiteral("Первая"), 30);
    THistoryForm dialog(QStringLiteral("Вторая"), HistoryFile());
    RunHistoryModel& model = *dialog.Model();
    QComboBox* filter = Filter(dialog);
    ASSERT_EQ(filter->itemText(0), QStringLiteral("Все запуски"));
    const int failed = filter->findText(QStringLiteral("ошибка"));
    ASSERT_GT(failed, 0);

    filter->setCurrentIndex(failed);
    EXPECT_EQ(model.rowCount(), 36) << "every seventh of 250";
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(model.Run(row).outcome.Kind(), RunOutcomeKind::Failed);
    QTest::mouseClick(CopyButton(dialog), Qt::LeftButton);
    const RunQuery failures{.task = QStringLiteral("Вторая"), .outcome = RunOutcomeKind::Failed};
    EXPECT_EQ(QApplication::clipboard()->text(), RunsCsv(Stored(failures), {}));

    filter->setCurrentIndex(0);
    EXPECT_EQ(model.rowCount(), RunHistoryModel::PageSize);
    QTest::mouseClick(CopyButton(dialog), Qt::LeftButton);
    const QString csv = QApplication::clipboard()->text();
    EXPECT_EQ(csv, RunsCsv(Stored({.task = QStringLiteral("Вторая")}), {}));
    EXPECT_EQ(csv.count(QStringLiteral("\r\n")), 251) << "a header and every run, not one page";
}

TEST_F(HistoryFormTest, TheMailColumnShowsHowEachRunsMailWentOnEveryPageAndInTheCopy)
{
    const QString task = QStringLiteral("Вторая");
    Record(task, 150);
    const std::vector<RunRecord> runs = Stored({.task = task});
    ASSERT_EQ(runs.size(), 150u);
    const QString refused = QStringLiteral("RCPT failed: 550 mailbox unavailable");
    {
        DeliveryHistory deliveries(HistoryFile());
        ASSERT_TRUE(deliveries.Open()) << deliveries.LastError().toStdString();
        const DeliveryRecord records[] = {
            {.run = runs[0].id, .task = task, .state = DeliveryState::Sent, .attempts = 1},
            {.run = runs[1].id,
             .task = task,
             .state = DeliveryState::Failed,
             .attempts = 1,
             .reply = refused},
            {.run = runs[2].id,
             .task = task,
             .state = DeliveryState::Pending,
             .attempts = 1,
             .reply = QStringLiteral("Timeout was reached")},
            // Beyond the first page.
            {.run = runs[149].id,
             .task = task,
             .state = DeliveryState::Failed,
             .attempts = 4,
             .reply = QStringLiteral("Login denied")},
        };
        for (const DeliveryRecord& record : records)
            ASSERT_TRUE(deliveries.Record(record)) << deliveries.LastError().toStdString();
    }

    THistoryForm dialog(task, HistoryFile());
    RunHistoryModel& model = *dialog.Model();
    EXPECT_EQ(model.headerData(RunHistoryModel::Mail, Qt::Horizontal).toString(),
              QStringLiteral("Почта"));
    model.fetchMore({});
    ASSERT_EQ(model.rowCount(), 150);
    const struct {
        int row;
        const char* text;
        QString toolTip;
    } cases[] = {
        {0, "отправлено", QStringLiteral("отправлено")},
        {1, "не доставлено", refused},
        {2, "ждет отправки", QStringLiteral("Timeout was reached")},
        {3, "", QString()},
        {149, "не доставлено", QStringLiteral("Login denied")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.row);
        const QModelIndex cell = model.index(test.row, RunHistoryModel::Mail);
        EXPECT_EQ(cell.data().toString(), QString::fromUtf8(test.text));
        EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), test.toolTip);
    }

    QTest::mouseClick(CopyButton(dialog), Qt::LeftButton);
    const QStringList records =
        QApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(records.size(), 151);
    EXPECT_TRUE(records[0].endsWith(QStringLiteral(",user,delivery"))) << records[0].toStdString();
    EXPECT_TRUE(records[2].endsWith(u',' + QStringLiteral("failed (%1)").arg(refused)))
        << records[2].toStdString();
    EXPECT_TRUE(records[4].endsWith(u',')) << "no mail asked";
}

TEST_F(HistoryFormTest, AHistoryThatCannotBeReadIsSaidInTheDialog)
{
    const auto noRunsTable = [this] {
        {
            QSqlDatabase database =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            database.setDatabaseName(HistoryFile());
            ASSERT_TRUE(database.open());
            QSqlQuery(database).exec(QStringLiteral("CREATE TABLE other (x)"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    };
    const struct {
        const char* what;
        std::function<void()> make;
        QString message;
    } cases[] = {
        {"missing", [] {}, QStringLiteral("Запусков ещё не было: нет файла ") + HistoryFile()},
        {"no database",
         [this] {
             QFile file(HistoryFile());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QByteArray(4096, 'x'));
         },
         QStringLiteral("История запусков не прочитана: ")},
        {"another database", noRunsTable,
         QStringLiteral("История запусков не прочитана: ") + HistoryFile() +
             QStringLiteral(" holds no run history")},
    };
    for (const auto& c : cases) {
        QFile::remove(HistoryFile());
        c.make();
        const bool existed = QFile::exists(HistoryFile());
        THistoryForm dialog(QStringLiteral("Вторая"), HistoryFile());
        EXPECT_FALSE(Message(dialog)->isHidden()) << c.what;
        EXPECT_TRUE(Message(dialog)->text().startsWith(c.message))
            << c.what << ": " << Message(dialog)->text().toStdString();
        EXPECT_EQ(dialog.Model(), nullptr) << c.what;
        EXPECT_FALSE(Filter(dialog)->isEnabled()) << c.what;
        EXPECT_FALSE(CopyButton(dialog)->isEnabled()) << c.what;
        EXPECT_EQ(QFile::exists(HistoryFile()), existed) << c.what << ": nothing is created";
    }
}

TEST_F(HistoryFormTest, AReadFailureAfterOpeningIsSaidAndKeepsWhatWasRead)
{
    Record(QStringLiteral("Вторая"), 150);
    THistoryForm dialog(QStringLiteral("Вторая"), HistoryFile());
    RunHistoryModel& model = *dialog.Model();
    ASSERT_EQ(model.rowCount(), RunHistoryModel::PageSize);
    {
        QSqlDatabase database =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dropper"));
        database.setDatabaseName(HistoryFile());
        ASSERT_TRUE(database.open());
        ASSERT_TRUE(QSqlQuery(database).exec(QStringLiteral("DROP TABLE runs")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("dropper"));

    model.fetchMore({});
    EXPECT_EQ(model.rowCount(), RunHistoryModel::PageSize);
    EXPECT_FALSE(model.canFetchMore({}));
    EXPECT_FALSE(Message(dialog)->isHidden());
    EXPECT_TRUE(
        Message(dialog)->text().startsWith(QStringLiteral("История запусков не прочитана: ")))
        << Message(dialog)->text().toStdString();

    QTest::mouseClick(CopyButton(dialog), Qt::LeftButton);
    EXPECT_TRUE(Message(dialog)->text().contains(QStringLiteral("runs")))
        << Message(dialog)->text().toStdString();
}

} // namespace
