#include "MainFormFixture.h"
#include "QtTranslations.h"
#include "SessionSignals.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace {

TEST_F(MainFormTest, StartsLockedWithPlanningRunningAndOneRowPerTask)
{
    LogCapture log;
    auto form = Open();
    EXPECT_TRUE(form->EditLocked());
    EXPECT_TRUE(form->PlanningActive());
    EXPECT_FALSE(form->isVisible());
    for (const char* command :
         {"NewToolButton", "SaveToolButton", "RefreshToolButton", "AddToolButton", "EditToolButton",
          "DeleteToolButton", "CopyToolButton", "LockToolButton", "StartToolButton",
          "StopToolButton", "SettingsToolButton"})
        EXPECT_FALSE(Enabled(*form, command)) << command;
    for (const char* command :
         {"UnlockToolButton", "RunToolButton", "ShowReportButton", "AboutToolButton"})
        EXPECT_TRUE(Enabled(*form, command)) << command;

    QTreeWidget* list = form->TasksListView();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Вторая"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("Вторая.fr3"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("Не выполнялся"));
    form.reset();
    const QStringList added = log.Lines().filter(QStringLiteral("Добавлена задача: "));
    ASSERT_EQ(added.size(), 3);
    EXPECT_TRUE(added[0].endsWith(QStringLiteral("Первая.fr3 (Не выполнялся)"))) << added[0];
}

TEST_F(MainFormTest, AWrongPasswordKeepsThePromptOpenWithTheMessageInIt)
{
    auto form = Open();
    bool stayedOpen = false;
    QString message;
    SetNextModalHandler([&](QDialog& dialog) {
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("PassEdit"));
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("MessageL"));
        ASSERT_NE(label, nullptr);
        EXPECT_FALSE(label->isVisible());
        edit->setText(QStringLiteral("неверный"));
        dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        stayedOpen = dialog.isVisible();
        message = label->isVisible() ? label->text() : QString();
        QTest::keyClicks(edit, QStringLiteral("x"));
        EXPECT_FALSE(label->isVisible()) << "typing again clears the message";
        edit->setText(QStringLiteral("пароль"));
        dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    form->UnlockToolButtonClick();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(message, QStringLiteral("Неверный пароль"));
    EXPECT_FALSE(form->EditLocked()) << "the second try was right";
}

TEST_F(MainFormTest, UnlockNeedsAValidPasswordAndTheLockComesBack)
{
    LogCapture log;
    auto form = Open();
    AnswerPassword(QStringLiteral("неверный"));
    form->UnlockToolButtonClick();
    EXPECT_TRUE(form->EditLocked());
    AnswerPassword(QStringLiteral("пароль"));
    form->UnlockToolButtonClick();
    EXPECT_FALSE(form->EditLocked());
    EXPECT_TRUE(Enabled(*form, "LockToolButton"));
    EXPECT_TRUE(Enabled(*form, "StopToolButton"));
    EXPECT_FALSE(Enabled(*form, "AddToolButton")) << "planning still runs";

    form->StopToolButtonClick();
    EXPECT_TRUE(Enabled(*form, "AddToolButton"));
    EXPECT_TRUE(Enabled(*form, "StartToolButton"));
    form->StartToolButtonClick();
    form->LockToolButtonClick();
    EXPECT_TRUE(form->EditLocked());
    form.reset();
    const QStringList lines = log.Lines();
    EXPECT_EQ(lines.filter(QStringLiteral("Снята блокировка редактирования конфигурации")).size(),
              1);
    EXPECT_EQ(lines.filter(QStringLiteral("Ручной останов потока планирования")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("Ручной запуск потока планирования")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("Блокирование режима редактирования")).size(), 1);
}

TEST_F(MainFormTest, DeleteSaveAndRefreshWorkOnTheFile)
{
    auto form = Open();
    AnswerPassword(QStringLiteral("пароль"));
    form->UnlockToolButtonClick();
    form->TaskPlanner().StopPlanning();
    QTreeWidget* list = form->TasksListView();
    list->setCurrentItem(list->topLevelItem(0));

    TMessageBoxes::SetNextAnswer(QMessageBox::Yes);
    form->DeleteToolButtonClick();
    const QList<TMessageBoxRequest> asked = TMessageBoxes::TakeUnattendedRequests();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text,
              QStringLiteral("Вы действительно хотите удалить задачу,\n\rПервая.fr3?"));
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Вторая"), QStringLiteral("Третья")}));
    EXPECT_EQ(list->topLevelItemCount(), 2);

    TMessageBoxes::SetNextAnswer(QMessageBox::Yes); // drop the unsaved delete
    form->RefreshToolButtonClick();
    EXPECT_EQ(TasksList->Count(), 3) << "not saved: the task is back";
    list->setCurrentItem(list->topLevelItem(2));
    TMessageBoxes::SetNextAnswer(QMessageBox::Yes);
    form->DeleteToolButtonClick();
    form->SaveToolButtonClick();
    form->RefreshToolButtonClick();
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Первая"), QStringLiteral("Вторая")}));
    TMessageBoxes::TakeUnattendedRequests();
}

TEST_F(MainFormTest, ShiftArrowsMoveTheSelectedTaskOnlyWhileEditing)
{
    auto form = Open();
    QTreeWidget* list = form->TasksListView();
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Names().first(), QStringLiteral("Первая")) << "locked: nothing moves";

    AnswerPassword(QStringLiteral("пароль"));
    form->UnlockToolButtonClick();
    form->TaskPlanner().StopPlanning();
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Вторая"), QStringLiteral("Первая"),
                                    QStringLiteral("Третья")}));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("Первая"));
    EXPECT_EQ(list->currentItem(), list->topLevelItem(1));

    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Names().first(), QStringLiteral("Вторая"));
}

TEST_F(MainFormTest, TheTimerQueuesDueTasksAndShowsWhenTheyRan)
{
    auto form = Open();
    TLaunchTask* task = TasksList->Items(1);
    form->TaskPlanner().CommandRun(*task, true, {}); // an OPC client's run command
    ASSERT_TRUE(Eventually([&] { return Runs().size() == 1 && !task->busy; }));
    EXPECT_TRUE(Runs().first().endsWith(QStringLiteral("Вторая.fr3")));
    ASSERT_TRUE(Eventually(
        [&] { return form->TasksListView()->topLevelItem(1)->text(2) != NeverRunText; }));

    QTreeWidget* list = form->TasksListView();
    list->setCurrentItem(list->topLevelItem(0));
    form->ShowReportButtonClick();
    ASSERT_TRUE(Eventually([&] { return shown.size() == 1; }));
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("Первая (")));
}

TEST_F(MainFormTest, AConnectedOpcClientLocksAndKeepsPlanningRunning)
{
    auto form = Open();
    AnswerPassword(QStringLiteral("пароль"));
    form->UnlockToolButtonClick();
    form->TaskPlanner().StopPlanning();
    form->SetOpcClientConnected(true);
    EXPECT_TRUE(form->EditLocked());
    EXPECT_TRUE(form->PlanningActive());
    for (const char* command :
         {"UnlockToolButton", "LockToolButton", "StopToolButton", "AddToolButton"})
        EXPECT_FALSE(Enabled(*form, command)) << command;
    form->SetOpcClientConnected(false);
    EXPECT_TRUE(Enabled(*form, "UnlockToolButton"));
    EXPECT_TRUE(form->PlanningActive());
}

TEST_F(MainFormTest, SaveRefreshAndARefusedPasswordSaySoInTheStatusBar)
{
    auto form = Open();
    QStatusBar* bar = form->statusBar();
    form->show();
    AnswerPassword(QStringLiteral("неверный"));
    form->UnlockToolButtonClick();
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Неверный пароль"));
    bar->clearMessage();
    SetNextModalHandler([](QDialog& dialog) { dialog.reject(); });
    form->UnlockToolButtonClick();
    EXPECT_EQ(bar->currentMessage(), QString()) << "a cancelled prompt refused nothing";

    AnswerPassword(QStringLiteral("пароль"));
    form->UnlockToolButtonClick();
    form->TaskPlanner().StopPlanning();
    form->SaveToolButtonClick();
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Конфигурация сохранена: ") +
                                         folder.filePath(QStringLiteral("taskvane.cr")));
    form->RefreshToolButtonClick();
    EXPECT_EQ(bar->currentMessage(), QStringLiteral("Конфигурация перечитана, задач: 3"));
}

TEST_F(MainFormTest, AConnectedOpcClientExplainsTheGreyedButtons)
{
    const QString why =
        QStringLiteral("Подключен OPC-клиент: блокировка, разблокировка и останов недоступны");
    auto form = Open();
    form->SetOpcClientConnected(true);
    EXPECT_EQ(form->statusBar()->currentMessage(), why);
    for (const char* command : {"UnlockToolButton", "LockToolButton", "StopToolButton"})
        EXPECT_TRUE(form->Command(command)->toolTip().endsWith(why)) << command;
    form->SetOpcClientConnected(false);
    EXPECT_EQ(form->statusBar()->currentMessage(), QString());
    EXPECT_EQ(form->Command("StopToolButton")->toolTip(),
              QStringLiteral("Стоп\nРазблокируйте редактирование, чтобы остановить планирование"))
        << "locked by the client's visit: the reason now is the lock";
}

TEST_F(MainFormTest, AGreyedCommandSaysWhyAndAnEnabledOneOnlyWhatItDoes)
{
    auto form = Open();
    QAction* add = form->Command("AddToolButton");
    EXPECT_FALSE(add->isEnabled());
    EXPECT_EQ(add->toolTip(), QStringLiteral("Добавить задачу\nРазблокируйте редактирование и "
                                             "остановите планирование, чтобы изменить задачи"));
    AnswerPassword(QStringLiteral("пароль"));
    form->UnlockToolButtonClick();
    EXPECT_EQ(add->toolTip(),
              QStringLiteral("Добавить задачу\nОстановите планирование, чтобы изменить задачи"));
    form->StopToolButtonClick();
    EXPECT_TRUE(add->isEnabled());
    EXPECT_EQ(add->toolTip(), QStringLiteral("Добавить задачу"));
    EXPECT_EQ(add->iconText(), QStringLiteral("Добавить")) << "the word under the picture";
    EXPECT_EQ(form->findChild<QToolBar*>(QStringLiteral("ToolBar1"))->toolButtonStyle(),
              Qt::ToolButtonTextUnderIcon);
}

TEST_F(MainFormTest, QtsOwnTextsFollowTheLanguageWhenTheWindowAppears)
{
    auto form = Open();
    InstallQtTranslations(QLocale(QLocale::English));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    // No language file is chosen: Qt's texts are Russian like the program's own.
    form->show();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));
}

TEST_F(MainFormTest, TheDefaultSizeShowsEveryColumnAndEveryButton)
{
    auto form = Open();
    form->show();
    QCoreApplication::processEvents();
    const QTreeWidget* list = form->TasksListView();
    const int last = list->columnCount() - 1;
    EXPECT_LE(list->header()->sectionViewportPosition(last) + list->columnWidth(last),
              list->viewport()->width())
        << "the state column is not cut off";
    const auto* toolBar = form->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    EXPECT_LE(toolBar->sizeHint().width(), toolBar->width()) << "no button hides behind »";
}

TEST_F(MainFormTest, TheWindowResizesAndRemembersItsSizeAndColumns)
{
    auto form = Open();
    EXPECT_LT(form->minimumWidth(), form->maximumWidth());
    QTreeWidget* list = form->TasksListView();
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
    const QTreeWidgetItem* row = list->topLevelItem(0);
    EXPECT_EQ(row->toolTip(1), row->text(1)) << "the whole report text";
    EXPECT_EQ(row->toolTip(0), row->text(0));

    form->resize(900, 600);
    list->setColumnWidth(1, 555);
    form.reset();
    form = Open();
    EXPECT_EQ(form->size(), QSize(900, 600));
    EXPECT_EQ(form->TasksListView()->columnWidth(1), 555);
    EXPECT_EQ(form->TasksListView()->columnWidth(0), 150);

    form.reset();
    settings.WriteString(QStringLiteral("\\Software\\Taskvane\\MainForm"),
                         QStringLiteral("ColumnWidths"), QStringLiteral("150,x,150"));
    form = Open();
    EXPECT_EQ(form->TasksListView()->columnWidth(1), 400) << "a damaged value is ignored";
}

TEST_F(MainFormTest, ColumnWidthsSavedBeforeTheStateColumnStillApply)
{
    const struct {
        const char* saved;
        int report;
        int state;
    } cases[] = {{"150,555,150", 555, 150}, {"150,555,150,90", 555, 90}, {"1,2,3,4,5", 400, 150}};
    for (const auto& c : cases) {
        settings.WriteString(QStringLiteral("\\Software\\Taskvane\\MainForm"),
                             QStringLiteral("ColumnWidths"), QString::fromLatin1(c.saved));
        auto form = Open();
        EXPECT_EQ(form->TasksListView()->columnWidth(1), c.report) << c.saved;
        EXPECT_EQ(form->TasksListView()->columnWidth(3), c.state) << c.saved;
    }
}

TEST_F(MainFormTest, TheCloseBoxHidesTheWindowInBothLockStatesAndNeverEndsUnasked)
{
    trayProbes.areaAvailable = [] {
        return true;
    };
    auto form = Open();
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        if (!locked) {
            AnswerPassword(QStringLiteral("пароль"));
            form->UnlockToolButtonClick();
        }
        ASSERT_EQ(form->EditLocked(), locked);
        form->show();
        form->close();
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(form->PlanningActive()) << "the scheduler goes on";
        EXPECT_TRUE(TMessageBoxes::TakeUnattendedRequests().isEmpty());
    }

    form->WMQueryEndSession();
    form->show();
    form->close();
    EXPECT_FALSE(form->PlanningActive()) << "the session's end ends it";
}

TEST_F(MainFormTest, WithoutANotificationAreaTheCloseBoxAsksWhetherToEnd)
{
    auto form = Open();
    form->show();
    TMessageBoxes::SetNextAnswer(QMessageBox::No);
    form->close();
    QCoreApplication::processEvents();
    QList<TMessageBoxRequest> boxes = TMessageBoxes::TakeUnattendedRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Значка в области уведомлений нет, и окно некуда "
                                            "свернуть. Завершить работу планировщика?"));
    EXPECT_TRUE(form->isVisible()) << "the window stays: it is the only way back";
    EXPECT_TRUE(form->PlanningActive());

    TMessageBoxes::SetNextAnswer(QMessageBox::Yes);
    AnswerPassword(QStringLiteral("пароль"));
    form->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(form->PlanningActive()) << "ended as the icon's \"Закрыть\" ends it";
}

// A window that stays open when asked to close, as some preview states and
// dialogs do.
class StubbornWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// Ctrl+C and the close box end the program however its windows answer a close:
// the program's own end asks no window.
TEST_F(MainFormTest, TheProgramsOwnEndLeavesTheLoopWhileWindowsRefuseToClose)
{
    auto form = Open();
    form->show(); // locked: its close only hides it
    StubbornWindow stubborn;
    stubborn.show();
    QTimer::singleShot(0, [] { SessionSignals::QuitEventLoop(); });
    QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(stubborn.isVisible());
}

TEST_F(MainFormEditing, AddAppendsTheEditorsTaskWithItsTagsAndRow)
{
    LogCapture log;
    AnswerTaskEditor(QStringLiteral("Новая"), folder.filePath(QStringLiteral("reports/n.fr3")));
    form->AddToolButtonClick();
    ASSERT_EQ(TasksList->Count(), 4);
    const TLaunchTask* added = TasksList->Items(3);
    EXPECT_EQ(added->Name(), QStringLiteral("Новая"));
    EXPECT_NE(TagsList->FindByItemId(QStringLiteral("Новая.Execute")), nullptr);
    EXPECT_EQ(RowText(3, 0), QStringLiteral("Новая"));
    EXPECT_EQ(RowText(3, 1), QStringLiteral("n.fr3"));
    EXPECT_EQ(namespaceChanges, 1);
    EXPECT_EQ(log.Lines().filter(QStringLiteral("Добавлена задача: ")).size(), 1);

    // Cancelled (no handler answers): nothing changes.
    form->AddToolButtonClick();
    EXPECT_EQ(TasksList->Count(), 4);
    EXPECT_EQ(namespaceChanges, 1);
}

TEST_F(MainFormEditing, EditRewritesTheSelectedTaskItsTagsAndItsRow)
{
    Select(1);
    AnswerTaskEditor(QStringLiteral("Изменена"), folder.filePath(QStringLiteral("reports/e.fr3")));
    form->EditToolButtonClick();
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Первая"), QStringLiteral("Изменена"),
                                    QStringLiteral("Третья")}));
    EXPECT_NE(TagsList->FindByItemId(QStringLiteral("Изменена.Path")), nullptr);
    EXPECT_EQ(TagsList->FindByItemId(QStringLiteral("Вторая.Path")), nullptr);
    EXPECT_EQ(RowText(1, 0), QStringLiteral("Изменена"));
    EXPECT_EQ(RowText(1, 1), QStringLiteral("e.fr3"));
    EXPECT_EQ(form->TasksListView()->topLevelItemCount(), 3);
    EXPECT_EQ(namespaceChanges, 1);
}

TEST_F(MainFormEditing, EachNewRunTimeShowsAgainAfterARowWasRefilled)
{
    TLaunchTask* task = TasksList->Items(0);
    const TDateTime first = EncodeDateTime({2026, 3, 1, 8, 0, 0, 0});
    const TDateTime second = EncodeDateTime({2026, 3, 1, 9, 30, 0, 0});
    task->lastrun = first;
    emit form->TaskPlanner().taskStatusChanged(task);
    EXPECT_EQ(RowText(0, 2), DateTimeToStr(first));
    task->lastrun = second;
    emit form->TaskPlanner().taskStatusChanged(task);
    EXPECT_EQ(RowText(0, 2), DateTimeToStr(second));

    Select(0);
    AnswerTaskEditor(QStringLiteral("Первая"), task->path);
    form->EditToolButtonClick();
    EXPECT_EQ(RowText(0, 2), DateTimeToStr(second)) << "an edit keeps the task's last run";
    const TDateTime third = EncodeDateTime({2026, 3, 1, 10, 0, 0, 0});
    task->lastrun = third;
    emit form->TaskPlanner().taskStatusChanged(task);
    EXPECT_EQ(RowText(0, 2), DateTimeToStr(third));
}

TEST_F(MainFormEditing, RunningByHandNeedsPlanning)
{
    Select(0);
    form->RunReportMenuItemClick();
    form->ShowReportButtonClick();
    EXPECT_FALSE(TasksList->Items(0)->busy);
    EXPECT_FALSE(TasksList->Items(0)->showonce);
}

TEST_F(MainFormEditing, CopyAppendsATaskUnderAFreeName)
{
    Select(2);
    form->CopyToolButtonClick();
    ASSERT_EQ(TasksList->Count(), 4);
    EXPECT_NE(TasksList->Items(3), TasksList->Items(2));
    EXPECT_EQ(TasksList->Items(3)->Name(), QStringLiteral("Третья (2)"));
    EXPECT_NE(TagsList->FindByItemId(QStringLiteral("Третья (2).Execute")), nullptr);
    EXPECT_NE(TagsList->FindByItemId(QStringLiteral("Третья.Execute")), nullptr);
    EXPECT_EQ(TasksList->Items(3)->path, TasksList->Items(2)->path);
    EXPECT_EQ(RowText(3, 0), QStringLiteral("Третья (2)"));
    EXPECT_EQ(namespaceChanges, 1);
    Select(2);
    form->CopyToolButtonClick();
    EXPECT_EQ(TasksList->Items(4)->Name(), QStringLiteral("Третья (3)"));

    form->TasksListView()->clearSelection();
    form->TasksListView()->setCurrentItem(nullptr);
    form->CopyToolButtonClick();
    EXPECT_EQ(TasksList->Count(), 5) << "no selection: nothing to copy";
}

TEST_F(MainFormEditing, NewEmptiesTheListUntilTheFileIsReloaded)
{
    form->NewToolButtonClick();
    EXPECT_TRUE(TMessageBoxes::TakeUnattendedRequests().isEmpty()) << "nothing unsaved to ask for";
    EXPECT_EQ(TasksList->Count(), 0);
    EXPECT_EQ(form->TasksListView()->topLevelItemCount(), 0);
    EXPECT_EQ(namespaceChanges, 1);
    TMessageBoxes::SetNextAnswer(QMessageBox::Yes);
    form->RefreshToolButtonClick();
    EXPECT_EQ(Names().size(), 3);
    EXPECT_EQ(form->TasksListView()->topLevelItemCount(), 3);
    TMessageBoxes::TakeUnattendedRequests();
}

TEST_F(MainFormEditing, NewAndRefreshAskBeforeUnsavedChangesGo)
{
    const struct {
        const char* command;
        void (TMainForm::*click)();
    } commands[] = {{"New", &TMainForm::NewToolButtonClick},
                    {"Refresh", &TMainForm::RefreshToolButtonClick}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.command);
        Select(0);
        form->CopyToolButtonClick();
        ASSERT_EQ(TasksList->Count(), 4);
        TMessageBoxes::SetNextAnswer(QMessageBox::No);
        (form.get()->*c.click)();
        const QList<TMessageBoxRequest> boxes = TMessageBoxes::TakeUnattendedRequests();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, QStringLiteral("Изменения списка задач не сохранены и пропадут. "
                                                "Продолжить?"));
        EXPECT_EQ(boxes[0].defaultButton, QMessageBox::No);
        EXPECT_EQ(TasksList->Count(), 4) << "No keeps the edits";
        TMessageBoxes::SetNextAnswer(QMessageBox::Yes);
        (form.get()->*c.click)();
        TMessageBoxes::TakeUnattendedRequests();
        if (c.click == &TMainForm::NewToolButtonClick) {
            EXPECT_EQ(TasksList->Count(), 0);
            TMessageBoxes::SetNextAnswer(QMessageBox::Yes);
            form->RefreshToolButtonClick();
            TMessageBoxes::TakeUnattendedRequests();
        }
        ASSERT_EQ(TasksList->Count(), 3);
    }
}

TEST_F(MainFormTest, ThePasswordPromptAnswersWhenEnterOrEscapeIsReleased)
{
    const struct {
        Qt::Key key;
        bool unlocked;
    } cases[] = {{Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_Escape, false}};
    for (const auto& c : cases) {
        auto form = Open();
        SetNextModalHandler([&c](QDialog& dialog) {
            auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("PassEdit"));
            edit->setText(QStringLiteral("пароль"));
            int answers = 0;
            QObject::connect(&dialog, &QDialog::finished, [&answers] { ++answers; });
            QTest::keyPress(edit, c.key);
            EXPECT_EQ(answers, 0) << "a press alone answers nothing";
            QTest::keyRelease(edit, c.key);
            EXPECT_EQ(answers, 1);
        });
        form->UnlockToolButtonClick();
        EXPECT_EQ(!form->EditLocked(), c.unlocked) << c.key;
    }
}

TEST(TaskRowText, ReportColumn)
{
    const TaskGlobals globals;
    TLaunchTask task;
    task.path = QStringLiteral("/opt/tv/reports/daily.fr3");
    task.print = true;
    task.printer = QStringLiteral("HP");
    task.export_ = true;
    task.exportpath = QStringLiteral("D:\\out.pdf");
    EXPECT_EQ(ReportText(task, QStringLiteral("/opt/tv")),
              QStringLiteral("daily.fr3 -print:HP -export:pdf:D:\\out.pdf"));
    task.print = false;
    EXPECT_EQ(ReportText(task, QStringLiteral("/opt/tv")),
              QStringLiteral("daily.fr3-export:pdf:D:\\out.pdf"));
    task.exporttype = 7;
    task.exportpath.clear();
    task.path = QStringLiteral("/srv/other/x.fr3");
    EXPECT_EQ(ReportText(task, QStringLiteral("/opt/tv")),
              QStringLiteral("../../../srv/other/x.fr3-export"));
    task.path = QStringLiteral("C:\\R\\a.fr3");
    task.export_ = false;
    EXPECT_EQ(ReportText(task, QStringLiteral("/opt/tv")), QStringLiteral("C:\\R\\a.fr3"));
}

} // namespace
