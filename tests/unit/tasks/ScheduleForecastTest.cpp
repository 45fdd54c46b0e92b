#include "ScheduleForecast.h"

#include "LaunchTask.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TDateTime Local(int year, int month, int day, int hour, int minute, int second)
{
    return EncodeDateTime({year, month, day, hour, minute, second, 0});
}

// The first moment, as the task editor's preview asks for it.
TEST(ScheduleForecastTest, TheNextMomentIsTheFirstTheScheduleMakesDue)
{
    const SystemTimePoint from = FromLocalDateTime(Local(2026, 12, 14, 10, 45, 10));
    const struct {
        const char* name;
        TaskInterval interval;
        int period, year, month, day, hour, minute;
        std::vector<TDateTime> next;
    } cases[] = {
        {"hourly", IntervalHourly, 1, 2014, 1, 1, 0, 30, {Local(2026, 12, 14, 11, 30, 0)}},
        {"this hour", IntervalHourly, 1, 2014, 1, 1, 0, 50, {Local(2026, 12, 14, 10, 50, 0)}},
        {"daily", IntervalDaily, 1, 2014, 1, 1, 6, 30, {Local(2026, 12, 15, 6, 30, 0)}},
        {"monthly", IntervalMonthly, 1, 2014, 1, 1, 6, 0, {Local(2027, 1, 1, 6, 0, 0)}},
        {"on 29.02", IntervalYearly, 1, 2014, 2, 29, 0, 0, {Local(2028, 2, 29, 0, 0, 0)}},
        {"once, to come", IntervalOnce, 1, 2027, 3, 1, 8, 0, {Local(2027, 3, 1, 8, 0, 0)}},
        {"once, passed", IntervalOnce, 1, 2026, 12, 14, 10, 45, {}},
        {"no interval", IntervalNone, 1, 2014, 1, 1, 0, 0, {}},
        {"no period", IntervalDaily, 0, 2014, 1, 1, 6, 30, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TLaunchTask task;
        task.interval = test.interval;
        task.period = test.period;
        task.year = static_cast<std::uint16_t>(test.year);
        task.month = static_cast<std::uint16_t>(test.month);
        task.day = static_cast<std::uint16_t>(test.day);
        task.hour = static_cast<std::uint16_t>(test.hour);
        task.minute = static_cast<std::uint16_t>(test.minute);
        task.second = 0;
        EXPECT_EQ(NextDueMoments(task, from, 1), test.next);
    }
}

} // namespace
