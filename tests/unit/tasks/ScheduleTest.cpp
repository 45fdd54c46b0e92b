#include "FakeClock.h"
#include "LaunchTask.h"
#include "TaskGlobals.h"

#include <gtest/gtest.h>

namespace {

struct Start {
    std::uint8_t interval;
    std::int32_t period;
    std::uint16_t year, month, day, hour, minute, second;
};

struct Row {
    const char* what;
    Start task;
    DateTimeParts now;
    bool due;
};

// A new task: hourly, every hour, from 1 January 2014 00:00:00.
constexpr Start NewTask{IntervalHourly, 1, 2014, 1, 1, 0, 0, 0};

const Row Rows[] = {
    {"new task at the full hour", NewTask, {2026, 5, 5, 13, 0, 0, 0}, true},
    {"new task one second late", NewTask, {2026, 5, 5, 13, 0, 1, 0}, false},
    {"new task a minute late", NewTask, {2026, 5, 5, 13, 1, 0, 0}, false},
    {"milliseconds do not matter", NewTask, {2026, 5, 5, 13, 0, 0, 999}, true},

    // Hourly, every 5 hours from midnight: 00, 05, 10, 15, 20; then midnight again.
    {"hourly/5 at 00", {1, 5, 2014, 1, 1, 0, 0, 0}, {2026, 3, 1, 0, 0, 0, 0}, true},
    {"hourly/5 at 05", {1, 5, 2014, 1, 1, 0, 0, 0}, {2026, 3, 1, 5, 0, 0, 0}, true},
    {"hourly/5 at 20", {1, 5, 2014, 1, 1, 0, 0, 0}, {2026, 3, 1, 20, 0, 0, 0}, true},
    {"hourly/5 at 21", {1, 5, 2014, 1, 1, 0, 0, 0}, {2026, 3, 1, 21, 0, 0, 0}, false},
    {"hourly/5 at 23", {1, 5, 2014, 1, 1, 0, 0, 0}, {2026, 3, 1, 23, 0, 0, 0}, false},
    {"hourly/5 at 01", {1, 5, 2014, 1, 1, 0, 0, 0}, {2026, 3, 1, 1, 0, 0, 0}, false},

    // Hourly, every 3 hours from 10:00: the hours before 10 count backwards.
    {"hourly/3 at 01", {1, 3, 2014, 1, 1, 10, 0, 0}, {2026, 3, 1, 1, 0, 0, 0}, true},
    {"hourly/3 at 07", {1, 3, 2014, 1, 1, 10, 0, 0}, {2026, 3, 1, 7, 0, 0, 0}, true},
    {"hourly/3 at 10", {1, 3, 2014, 1, 1, 10, 0, 0}, {2026, 3, 1, 10, 0, 0, 0}, true},
    {"hourly/3 at 22", {1, 3, 2014, 1, 1, 10, 0, 0}, {2026, 3, 1, 22, 0, 0, 0}, true},
    {"hourly/3 at 00", {1, 3, 2014, 1, 1, 10, 0, 0}, {2026, 3, 1, 0, 0, 0, 0}, false},
    {"hourly/3 at 11", {1, 3, 2014, 1, 1, 10, 0, 0}, {2026, 3, 1, 11, 0, 0, 0}, false},
    {"hourly/3 at 23", {1, 3, 2014, 1, 1, 10, 0, 0}, {2026, 3, 1, 23, 0, 0, 0}, false},
    {"hourly/3 at 04:30", {1, 3, 2014, 1, 1, 10, 30, 15}, {2026, 3, 1, 4, 30, 15, 0}, true},

    // Daily, every 2 days from the 1st: the 31st and the next 1st both run.
    {"daily/2 on the 1st", {2, 2, 2014, 1, 1, 8, 0, 0}, {2024, 1, 1, 8, 0, 0, 0}, true},
    {"daily/2 on the 2nd", {2, 2, 2014, 1, 1, 8, 0, 0}, {2024, 1, 2, 8, 0, 0, 0}, false},
    {"daily/2 on the 3rd", {2, 2, 2014, 1, 1, 8, 0, 0}, {2024, 1, 3, 8, 0, 0, 0}, true},
    {"daily/2 on the 30th", {2, 2, 2014, 1, 1, 8, 0, 0}, {2024, 1, 30, 8, 0, 0, 0}, false},
    {"daily/2 on the 31st", {2, 2, 2014, 1, 1, 8, 0, 0}, {2024, 1, 31, 8, 0, 0, 0}, true},
    {"daily/2 on 1 February", {2, 2, 2014, 1, 1, 8, 0, 0}, {2024, 2, 1, 8, 0, 0, 0}, true},
    {"daily/2 at another hour", {2, 2, 2014, 1, 1, 8, 0, 0}, {2024, 1, 3, 9, 0, 0, 0}, false},
    // A start day the month lacks: not due, no error.
    {"daily/2 from the 31st in April",
     {2, 2, 2014, 1, 31, 8, 0, 0},
     {2024, 4, 10, 8, 0, 0, 0},
     false},
    {"daily/1 from the 31st in April",
     {2, 1, 2014, 1, 31, 8, 0, 0},
     {2024, 4, 10, 8, 0, 0, 0},
     true},

    // Monthly, every 2 months of 30.4375 days from 15 January, in a common year.
    {"monthly/2 15 Jan", {3, 2, 2014, 1, 15, 6, 0, 0}, {2023, 1, 15, 6, 0, 0, 0}, true},
    {"monthly/2 15 Feb", {3, 2, 2014, 1, 15, 6, 0, 0}, {2023, 2, 15, 6, 0, 0, 0}, false},
    {"monthly/2 15 Mar", {3, 2, 2014, 1, 15, 6, 0, 0}, {2023, 3, 15, 6, 0, 0, 0}, false},
    {"monthly/2 15 Apr", {3, 2, 2014, 1, 15, 6, 0, 0}, {2023, 4, 15, 6, 0, 0, 0}, true},
    {"monthly/2 15 May", {3, 2, 2014, 1, 15, 6, 0, 0}, {2023, 5, 15, 6, 0, 0, 0}, false},
    {"monthly/2 15 Jun", {3, 2, 2014, 1, 15, 6, 0, 0}, {2023, 6, 15, 6, 0, 0, 0}, true},
    {"monthly/2 15 Jul", {3, 2, 2014, 1, 15, 6, 0, 0}, {2023, 7, 15, 6, 0, 0, 0}, false},
    {"monthly/2 15 Aug", {3, 2, 2014, 1, 15, 6, 0, 0}, {2023, 8, 15, 6, 0, 0, 0}, true},
    {"monthly/2 15 Sep", {3, 2, 2014, 1, 15, 6, 0, 0}, {2023, 9, 15, 6, 0, 0, 0}, false},
    {"monthly/2 15 Oct", {3, 2, 2014, 1, 15, 6, 0, 0}, {2023, 10, 15, 6, 0, 0, 0}, true},
    {"monthly/2 15 Nov", {3, 2, 2014, 1, 15, 6, 0, 0}, {2023, 11, 15, 6, 0, 0, 0}, false},
    {"monthly/2 15 Dec", {3, 2, 2014, 1, 15, 6, 0, 0}, {2023, 12, 15, 6, 0, 0, 0}, true},
    {"monthly/2 on the 16th", {3, 2, 2014, 1, 15, 6, 0, 0}, {2023, 4, 16, 6, 0, 0, 0}, false},
    // 29 February as the start in a common year: not due, no error.
    {"monthly/2 from 29 Feb, 2023", {3, 2, 2014, 2, 29, 6, 0, 0}, {2023, 3, 29, 6, 0, 0, 0}, false},
    {"monthly/2 from 29 Feb, 2024", {3, 2, 2014, 2, 29, 6, 0, 0}, {2024, 3, 29, 6, 0, 0, 0}, true},

    // Yearly, every 2 years of 365.25 days from 1 March 2014.
    {"yearly/2 2014", {4, 2, 2014, 3, 1, 0, 0, 0}, {2014, 3, 1, 0, 0, 0, 0}, true},
    {"yearly/2 2015", {4, 2, 2014, 3, 1, 0, 0, 0}, {2015, 3, 1, 0, 0, 0, 0}, true},
    {"yearly/2 2016", {4, 2, 2014, 3, 1, 0, 0, 0}, {2016, 3, 1, 0, 0, 0, 0}, true},
    {"yearly/2 2017", {4, 2, 2014, 3, 1, 0, 0, 0}, {2017, 3, 1, 0, 0, 0, 0}, false},
    {"yearly/2 2018", {4, 2, 2014, 3, 1, 0, 0, 0}, {2018, 3, 1, 0, 0, 0, 0}, true},
    {"yearly/2 2 March", {4, 2, 2014, 3, 1, 0, 0, 0}, {2018, 3, 2, 0, 0, 0, 0}, false},

    // Once: the one second of all six fields.
    {"once on the second", {5, 1, 2026, 12, 24, 18, 30, 5}, {2026, 12, 24, 18, 30, 5, 0}, true},
    {"once a second later", {5, 1, 2026, 12, 24, 18, 30, 5}, {2026, 12, 24, 18, 30, 6, 0}, false},
    {"once a year later", {5, 1, 2026, 12, 24, 18, 30, 5}, {2027, 12, 24, 18, 30, 5, 0}, false},
    {"once with period 0", {5, 0, 2026, 12, 24, 18, 30, 5}, {2026, 12, 24, 18, 30, 5, 0}, true},

    // No schedule; unknown kinds; periods the editor refuses.
    {"interval none", {0, 1, 2014, 1, 1, 0, 0, 0}, {2026, 3, 1, 0, 0, 0, 0}, false},
    {"interval 6", {6, 1, 2014, 1, 1, 0, 0, 0}, {2026, 3, 1, 0, 0, 0, 0}, false},
    {"hourly period 0", {1, 0, 2014, 1, 1, 0, 0, 0}, {2026, 3, 1, 0, 0, 0, 0}, false},
    {"hourly period -3", {1, -3, 2014, 1, 1, 0, 0, 0}, {2026, 3, 1, 0, 0, 0, 0}, false},
};

class Schedule : public ::testing::Test {
protected:
    TaskGlobals globals;
    FakeClock clock;
};

TEST_F(Schedule, AnswersTheTable)
{
    for (const Row& row : Rows) {
        TLaunchTask task(clock);
        task.interval = row.task.interval;
        task.period = row.task.period;
        task.year = row.task.year;
        task.month = row.task.month;
        task.day = row.task.day;
        task.hour = row.task.hour;
        task.minute = row.task.minute;
        task.second = row.task.second;
        clock.SetLocal(row.now);
        EXPECT_EQ(task.IsDue(), row.due) << row.what;
        EXPECT_FALSE(task.IsDue()) << row.what << " (asked again in the same second)";
    }
}

TEST_F(Schedule, ARunThatEndsWithinItsDueSecondDoesNotStartAgainInIt)
{
    TLaunchTask task(clock);
    task.interval = IntervalHourly;
    task.minute = 30;
    clock.SetLocal({2026, 3, 1, 8, 30, 0, 0});
    EXPECT_TRUE(task.IsDue());
    clock.Advance(std::chrono::milliseconds(100)); // the next tick, the run already done
    EXPECT_FALSE(task.IsDue());
    clock.Advance(std::chrono::milliseconds(800));
    EXPECT_FALSE(task.IsDue());
    clock.SetLocal({2026, 3, 1, 9, 30, 0, 0});
    EXPECT_TRUE(task.IsDue()) << "the next hour";

    // A client's run command is not held back by it.
    task.SetRunCommand(true, {});
    EXPECT_TRUE(task.IsDue());
}

TEST_F(Schedule, ARunCommandRunsAnyIdleTaskOnceAndIsTakenByIt)
{
    TLaunchTask task(clock);
    task.interval = IntervalNone;
    clock.SetLocal({2026, 3, 1, 12, 0, 0, 0});
    EXPECT_FALSE(task.IsDue());

    // Commanded twice before the tick: one run.
    task.SetRunCommand(true, QStringLiteral("first"));
    task.SetRunCommand(true, QStringLiteral("second"));
    const std::optional<TLaunchTask::RunRequest> request = task.DueRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->client, QStringLiteral("second")) << "the last command's";
    EXPECT_FALSE(task.RunCommanded());
    EXPECT_FALSE(task.IsDue());

    // Withdrawn before the tick: no run.
    task.SetRunCommand(true, {});
    task.SetRunCommand(false, {});
    EXPECT_FALSE(task.IsDue());

    // Commanded again: one more run all the same.
    task.SetRunCommand(true, {});
    EXPECT_TRUE(task.IsDue());
    EXPECT_FALSE(task.IsDue());
}

TEST_F(Schedule, TheDueRequestTellsAScheduledRunFromAClientsRunCommand)
{
    TLaunchTask task(clock);
    task.interval = IntervalHourly;
    task.minute = 30;
    clock.SetLocal({2026, 3, 1, 8, 30, 0, 0});
    const SystemTimePoint now = clock.Now();

    const std::optional<TLaunchTask::RunRequest> scheduled = task.DueRequest();
    ASSERT_TRUE(scheduled.has_value());
    EXPECT_EQ(scheduled->requester, RunRequester::Schedule);
    EXPECT_EQ(scheduled->queued, now);
    EXPECT_FALSE(task.DueRequest().has_value()) << "asked again in the same second";

    // Due by the schedule and commanded in the same tick: one run, the client's.
    clock.SetLocal({2026, 3, 1, 9, 30, 0, 0});
    task.SetRunCommand(true, QStringLiteral("SCADA пульт"), QStringLiteral("оператор"));
    const std::optional<TLaunchTask::RunRequest> commanded = task.DueRequest();
    ASSERT_TRUE(commanded.has_value());
    EXPECT_EQ(commanded->requester, RunRequester::OpcClient);
    EXPECT_EQ(commanded->client, QStringLiteral("SCADA пульт"));
    EXPECT_EQ(commanded->user, QStringLiteral("оператор"));
    EXPECT_EQ(commanded->queued, clock.Now());
    EXPECT_FALSE(task.DueRequest().has_value());
}

} // namespace
