#include "CatchUp.h"

#include "FakeClock.h"
#include "LaunchTask.h"
#include "QtPrinters.h"
#include "RunHistory.h"
#include "TaskGlobals.h"

#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>

namespace {

SystemTimePoint Local(int year, int month, int day, int hour, int minute, int second = 0,
                      int millisecond = 0)
{
    return FromLocalDateTime(EncodeDateTime({year, month, day, hour, minute, second, millisecond}));
}

class CatchUp : public ::testing::Test {
protected:
    CatchUp()
    {
        qputenv("TZ", "Europe/Moscow");
        tzset();
        clock.SetLocal({2026, 3, 1, 12, 0, 0, 0});
    }

    TaskGlobals globals;
    FakeClock clock;
};

TEST_F(CatchUp, AMomentOfTheScheduleBetweenTheLastRunAndNow)
{
    struct Case {
        const char* name;
        std::uint8_t interval;
        std::int32_t period;
        DateTimeParts start; // the task's start fields
        SystemTimePoint lastUp;
        SystemTimePoint now;
        bool missed;
    };
    const DateTimeParts quarterPast{2026, 1, 1, 0, 15, 0, 0};
    const Case cases[] = {
        {"hourly, the moment not reached", IntervalHourly, 1, quarterPast,
         Local(2026, 3, 1, 10, 20), Local(2026, 3, 1, 11, 14, 59), false},
        {"hourly, the moment reached", IntervalHourly, 1, quarterPast, Local(2026, 3, 1, 10, 20),
         Local(2026, 3, 1, 11, 15), true},
        {"hourly, the last run was that moment's", IntervalHourly, 1, quarterPast,
         Local(2026, 3, 1, 11, 15, 0, 50), Local(2026, 3, 1, 12, 14, 59), false},
        {"every second hour, an odd one passed", IntervalHourly, 2, quarterPast,
         Local(2026, 3, 1, 10, 20), Local(2026, 3, 1, 11, 30), false},
        {"every second hour, an even one passed", IntervalHourly, 2, quarterPast,
         Local(2026, 3, 1, 10, 20), Local(2026, 3, 1, 12, 30), true},
        {"daily, a day later just before",
         IntervalDaily,
         1,
         {2026, 1, 1, 8, 0, 0, 0},
         Local(2026, 3, 1, 9, 0),
         Local(2026, 3, 2, 7, 59, 59),
         false},
        {"daily, a day later at the moment",
         IntervalDaily,
         1,
         {2026, 1, 1, 8, 0, 0, 0},
         Local(2026, 3, 1, 9, 0),
         Local(2026, 3, 2, 8, 0),
         true},
        {"daily, a month away",
         IntervalDaily,
         1,
         {2026, 1, 1, 8, 0, 0, 0},
         Local(2026, 1, 1, 9, 0),
         Local(2026, 2, 1, 7, 0),
         true},
        {"monthly on the 31st, April has none",
         IntervalMonthly,
         1,
         {2026, 1, 31, 8, 0, 0, 0},
         Local(2026, 4, 1, 0, 0),
         Local(2026, 4, 30, 23, 0),
         false},
        {"monthly on the 31st, May has one",
         IntervalMonthly,
         1,
         {2026, 1, 31, 8, 0, 0, 0},
         Local(2026, 4, 1, 0, 0),
         Local(2026, 5, 31, 8, 0),
         true},
        {"yearly, a day short of the year",
         IntervalYearly,
         1,
         {2025, 3, 1, 8, 0, 0, 0},
         Local(2025, 3, 2, 0, 0),
         Local(2026, 2, 28, 23, 0),
         false},
        {"yearly, the date passed",
         IntervalYearly,
         1,
         {2025, 3, 1, 8, 0, 0, 0},
         Local(2025, 3, 2, 0, 0),
         Local(2026, 3, 1, 9, 0),
         true},
        {"once, while down",
         IntervalOnce,
         1,
         {2026, 3, 1, 10, 0, 0, 0},
         Local(2026, 2, 1, 0, 0),
         Local(2026, 3, 1, 12, 0),
         true},
        {"once, before the last run",
         IntervalOnce,
         1,
         {2026, 3, 1, 10, 0, 0, 0},
         Local(2026, 3, 1, 11, 0),
         Local(2026, 3, 1, 12, 0),
         false},
        {"no schedule", IntervalNone, 1, quarterPast, Local(2026, 1, 1, 0, 0),
         Local(2026, 3, 1, 12, 0), false},
        {"a clock set back", IntervalHourly, 1, quarterPast, Local(2026, 3, 1, 12, 0),
         Local(2026, 3, 1, 10, 0), false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TLaunchTask task(clock);
        task.interval = row.interval;
        task.period = row.period;
        task.year = static_cast<std::uint16_t>(row.start.year);
        task.month = static_cast<std::uint16_t>(row.start.month);
        task.day = static_cast<std::uint16_t>(row.start.day);
        task.hour = static_cast<std::uint16_t>(row.start.hour);
        task.minute = static_cast<std::uint16_t>(row.start.minute);
        task.second = static_cast<std::uint16_t>(row.start.second);
        task.catchup = true;
        EXPECT_EQ(MissedScheduledRun(task, row.lastUp, row.now), row.missed);
        task.catchup = false;
        EXPECT_FALSE(MissedScheduledRun(task, row.lastUp, row.now)) << "only when marked";
    }
}

TEST_F(CatchUp, TheHistoryTellsWhichMarkedTasksMissedARun)
{
    QTemporaryDir folder;
    RunHistory history(folder.filePath(RunHistory::FileName()), clock);
    ASSERT_TRUE(history.Open());
    const auto addTask = [&](const QString& name, bool catchup) {
        auto* task = new TLaunchTask(clock);
        TasksList->Add(task);
        task->SetName(name);
        task->interval = IntervalDaily;
        task->hour = 8;
        task->catchup = catchup;
        return task;
    };
    TLaunchTask* missed = addTask(QStringLiteral("Сутки"), true);
    addTask(QStringLiteral("Без отметки"), false);
    addTask(QStringLiteral("Ни разу"), true);
    TLaunchTask* recent = addTask(QStringLiteral("Свежая"), true);
    for (const auto& [task, queued] : {std::pair{missed, Local(2026, 2, 27, 8, 0, 0, 40)},
                                       std::pair{missed, Local(2026, 2, 28, 8, 0, 0, 40)},
                                       std::pair{recent, Local(2026, 2, 27, 8, 0, 0, 40)},
                                       std::pair{recent, Local(2026, 3, 1, 8, 0, 0, 40)}}) {
        RunRecord run;
        run.task = task->Name();
        run.queued = queued;
        run.started = queued;
        run.ended = queued;
        ASSERT_TRUE(history.Record(run));
    }
    for (const char* name : {"Без отметки"}) {
        RunRecord run;
        run.task = QString::fromUtf8(name);
        run.queued = Local(2026, 2, 1, 8, 0);
        ASSERT_TRUE(history.Record(run));
    }

    EXPECT_EQ(TasksToCatchUp(*TasksList, history, clock.Now()), std::vector<TLaunchTask*>{missed})
        << "08:00 of 1 March passed since the last run of Сутки only";
}

} // namespace
