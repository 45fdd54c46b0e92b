#include "MainFormFixture.h"
#include "ManualClock.h"
#include "RunHistory.h"

#include <ctime>

namespace {

SystemTimePoint Local(int month, int day, int hour)
{
    return FromLocalDateTime(EncodeDateTime({2026, month, day, hour, 0, 0, 0}));
}

// Catch-up tasks over the history a previous session left: daily at 08:00,
// last run on 28 February.
class MainFormCatchUp : public MainFormTest {
protected:
    MainFormCatchUp()
    {
        qputenv("TZ", "Europe/Moscow");
        tzset();
        for (const auto& [name, catchup] : {std::pair{"Сутки", true}, std::pair{"Ни разу", true},
                                            std::pair{"Без отметки", false}}) {
            auto* task = new TLaunchTask;
            task->SetName(QString::fromUtf8(name));
            task->path = QDir(folder.filePath(QStringLiteral("reports")))
                             .filePath(QString::fromUtf8(name) + QStringLiteral(".fr3"));
            task->interval = IntervalDaily;
            task->hour = 8;
            task->catchup = catchup;
            TasksList->Add(task);
        }
        TasksList->SaveToFile(folder.filePath(QStringLiteral("taskvane.cr")), settings);
        TasksList->Clear();

        const ManualClock then(Local(2, 28, 9));
        RunHistory history(folder.filePath(RunHistory::FileName()), then);
        EXPECT_TRUE(history.Open());
        for (const char* name : {"Сутки", "Без отметки"}) {
            RunRecord run;
            run.task = QString::fromUtf8(name);
            run.queued = Local(2, 28, 8) + std::chrono::milliseconds(40);
            run.started = run.queued;
            run.ended = run.queued + std::chrono::seconds(2);
            EXPECT_TRUE(history.Record(run));
        }
    }

    static TLaunchTask* Task(const char* name)
    {
        return TasksList->FindByName(QString::fromUtf8(name));
    }
};

TEST_F(MainFormCatchUp, AMarkedTaskRunsOnceAtStartWhenItsMomentPassedWhileDown)
{
    {
        // Started again before the next moment: nothing was missed.
        const ManualClock morning(Local(3, 1, 7));
        auto form = Open(folder.path(), morning);
        for (const char* name : {"Сутки", "Ни разу", "Без отметки"})
            EXPECT_FALSE(Task(name)->busy) << name;
    }
    // Started after it: the marked task with a run before the moment catches up.
    const ManualClock noon(Local(3, 1, 12));
    auto form = Open(folder.path(), noon);
    EXPECT_TRUE(Task("Сутки")->busy);
    EXPECT_FALSE(Task("Ни разу")->busy) << "no run recorded: nothing known to be missed";
    EXPECT_FALSE(Task("Без отметки")->busy) << "not marked";
    ASSERT_TRUE(Eventually([&] { return Runs().size() == 1 && !Task("Сутки")->busy; }));
    EXPECT_TRUE(Runs().first().endsWith(QStringLiteral("Сутки.fr3")));

    // Recorded as the schedule's run, newest first.
    RunHistory history(folder.filePath(RunHistory::FileName()), noon);
    ASSERT_TRUE(history.Open());
    std::vector<RunRecord> runs;
    ASSERT_TRUE(Eventually([&] {
        runs = history.Runs({.task = QStringLiteral("Сутки")});
        return runs.size() == 2;
    }));
    EXPECT_EQ(runs.front().requester, RunRequester::Schedule);
}

} // namespace
