// A run passes its parameters and export path with their placeholders
// filled at its start, makes the folder a dated name needs, and keeps only
// the newest files of its pattern when asked.
#include "FakeClock.h"
#include "LogCapture.h"
#include "PlanningFixture.h"
#include "RunHistory.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The generator writes each file it is asked to export.
const QByteArray WritesExports = "for a in \"$@\"; do case \"$a\" in -cexport:pdf:*) echo pdf > "
                                 "\"${a#-cexport:pdf:}\";; esac; done\nexit 0\n";

class RunPlaceholdersRunTest : public PlanningTest {
protected:
    QString HistoryPath() const { return folder.filePath(RunHistory::FileName()); }

    // Runs the task once on a thread whose clock stands at 14.12.2026 07:05 local time.
    RunRecord RunOnce(TLaunchTask* task, ShiftTable shifts = ShiftTable::Default())
    {
        std::optional<RunRecord> finished;
        auto thread = StartThread(clock_, {HistoryPath(), RunHistory::DefaultRetentionDays}, {},
                                  std::move(shifts));
        thread->OnRunFinished = [&finished](TLaunchTask&, const RunRecord& run) {
            finished = run;
        };
        thread->Enqueue(*task, {RunRequester::Schedule, {}, clock_.Now()});
        EXPECT_TRUE(Eventually([&] { return finished.has_value(); }));
        thread.reset();
        return finished.value_or(RunRecord{});
    }
    std::vector<RunRecord> HistoryRows() const
    {
        RunHistory history(HistoryPath(), clock_);
        return history.OpenExisting() ? history.Runs({}) : std::vector<RunRecord>{};
    }
    QString Out(const QString& relative) const { return out.filePath(relative); }

    FakeClock clock_{FromLocalDateTime(EncodeDateTime({2026, 12, 14, 7, 5, 0, 0}))};
    QTemporaryDir out;
};

TEST_F(RunPlaceholdersRunTest, TheGeneratorGetsTheValuesOfTheRunsStart)
{
    LogCapture log;
    Generator(WritesExports);
    TLaunchTask* task = NewTask(QStringLiteral("Сводка"), QStringLiteral("/r/daily.fr3"));
    task->AddParam(QStringLiteral("Day"), QStringLiteral("{date-1d:yyyy-MM-dd}"));
    task->AddParam(QStringLiteral("From"), QStringLiteral("{shiftstart-1:yyyy-MM-dd HH:mm}"));
    task->AddParam(QStringLiteral("Note"), QStringLiteral("a}b"));
    task->export_ = true;
    task->exportpath = Out(QStringLiteral("reports/{date-1d:yyyy}/{param:Day}.pdf"));

    const RunRecord run = RunOnce(task);
    EXPECT_TRUE(run.outcome.Succeeded()) << run.outcome.Reason().toStdString();
    const QString written = Out(QStringLiteral("reports/2026/2026-12-13.pdf"));
    EXPECT_TRUE(QFileInfo(written).isFile());
    ASSERT_EQ(Runs().size(), 1);
    EXPECT_EQ(Runs()[0], QStringLiteral("/r/daily.fr3|-csilent|-vDay=2026-12-13|"
                                        "-vFrom=2026-12-13 22:00|-vNote=a}b|-cexport:pdf:%1|")
                             .arg(written));
    const QString command = QStringLiteral("\"/r/daily.fr3\" -csilent \"-vDay=2026-12-13\" "
                                           "\"-vFrom=2026-12-13 22:00\" \"-vNote=a}b\" "
                                           "\"-cexport:pdf:%1\"")
                                .arg(written);
    EXPECT_EQ(run.command, command);
    ASSERT_EQ(HistoryRows().size(), 1u);
    EXPECT_EQ(HistoryRows()[0].command, command);
    EXPECT_EQ(run.files, QStringList{written});
    EXPECT_EQ(HistoryRows()[0].files, QStringList{written});
    const QStringList lines = log.Lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Запуск Docvane: ") + command));
    EXPECT_TRUE(lines.contains(QStringLiteral("Отчёт записан: Сводка: ") + written));
}

TEST_F(RunPlaceholdersRunTest, ARunWhosePlaceholdersCannotBeFilledDoesNotStart)
{
    const struct {
        const char* what;
        QString param;
        QString exportPath;
        ShiftTable shifts;
        QString reason;
    } cases[] = {
        {"an unknown placeholder", QStringLiteral("{dat-1d:yyyy}"), QString(),
         ShiftTable::Default(),
         QStringLiteral("Подстановки не заполнены: параметр Day: неизвестная подстановка: "
                        "{dat-1d:yyyy}")},
        {"a parameter that is not there", QStringLiteral("2026"),
         QStringLiteral("/out/{param:Shift}.pdf"), ShiftTable::Default(),
         QStringLiteral("Подстановки не заполнены: путь экспорта: нет такого параметра: "
                        "{param:Shift}")},
        {"an unreadable shift table", QStringLiteral("{shiftstart-1}"), QString(),
         ShiftTable::Unreadable(QStringLiteral("no table")),
         QStringLiteral("Подстановки не заполнены: параметр Day: таблица смен в настройках не "
                        "прочитана: {shiftstart-1} (no table)")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        QFile::remove(HistoryPath());
        QFile::remove(record());
        Generator("exit 0\n");
        TLaunchTask* task = NewTask(QString::fromUtf8(c.what), QStringLiteral("/r/daily.fr3"));
        task->AddParam(QStringLiteral("Day"), c.param);
        task->export_ = !c.exportPath.isEmpty();
        task->exportpath = c.exportPath;

        const RunRecord run = RunOnce(task, c.shifts);
        EXPECT_TRUE(Runs().isEmpty()) << "the generator never started";
        EXPECT_EQ(run.outcome.Kind(), RunOutcomeKind::NotStarted);
        EXPECT_EQ(run.outcome.Reason(), c.reason);
        EXPECT_EQ(task->RunStatus().lastOutcome, run.outcome);
        ASSERT_EQ(HistoryRows().size(), 1u);
        EXPECT_EQ(HistoryRows()[0].outcome.Reason(), c.reason);
        const QStringList lines = log.Lines();
        EXPECT_TRUE(lines.contains(QStringLiteral("Задача не запущена: %1, код -2: %2")
                                       .arg(QString::fromUtf8(c.what), c.reason)))
            << lines.join(u'\n').toStdString();
    }
}

TEST_F(RunPlaceholdersRunTest, OnlyTheNewestFilesOfThePatternAreKept)
{
    ASSERT_TRUE(QDir().mkpath(Out(QStringLiteral("reports"))));
    const QStringList older = {"2026-12-10.pdf", "2026-12-11.pdf", "2026-12-12.pdf"};
    for (qsizetype i = 0; i < older.size(); ++i) {
        QFile file(Out("reports/" + older[i]));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.flush();
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-10 + i),
                                     QFileDevice::FileModificationTime));
    }
    for (const char* other : {"notes.txt", "2026-12-01.html", "summary 2026-12-02.pdf"}) {
        QFile file(Out(QStringLiteral("reports/") + QLatin1String(other)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addYears(-1),
                                     QFileDevice::FileModificationTime));
    }
    LogCapture log;
    Generator(WritesExports);
    TLaunchTask* task = NewTask(QStringLiteral("Сводка"), QStringLiteral("/r/daily.fr3"));
    task->export_ = true;
    task->exportpath = Out(QStringLiteral("reports/{date-1d:yyyy-MM-dd}.pdf"));
    task->keepfiles = 2;

    EXPECT_TRUE(RunOnce(task).outcome.Succeeded());
    EXPECT_EQ(QDir(Out(QStringLiteral("reports"))).entryList(QDir::Files, QDir::Name),
              QStringList({"2026-12-01.html", "2026-12-12.pdf", "2026-12-13.pdf", "notes.txt",
                           "summary 2026-12-02.pdf"}));
    EXPECT_TRUE(log.Lines().contains(QStringLiteral("Удалены старые отчёты задачи: Сводка: %1, %2")
                                         .arg(Out(QStringLiteral("reports/2026-12-11.pdf")),
                                              Out(QStringLiteral("reports/2026-12-10.pdf")))));
}

} // namespace
