#include "NextScheduledRun.h"

#include "LaunchTask.h"

#include <stdexcept>

std::optional<SystemTimePoint> NextScheduledRun(const TLaunchTask& task, SystemTimePoint after)
{
    using namespace std::chrono;
    // Long enough for a yearly task on 29 February every other leap year.
    constexpr int SearchDays = 8 * 366;
    const DateTimeParts from = DecodeDateTime(ToLocalDateTime(floor<seconds>(after)));
    const sys_days firstDay(
        year_month_day(year(from.year), month(unsigned(from.month)), day(unsigned(from.day))));
    // The schedule is asked only of the seconds its fields name: each day's
    // hours for an hourly task, the task's hour for the others.
    for (int offset = 0; offset <= SearchDays; ++offset) {
        const year_month_day date(firstDay + days(offset));
        for (int hour = 0; hour < 24; ++hour) {
            if (task.interval != IntervalHourly && hour != task.hour)
                continue;
            const DateTimeParts candidate{int(date.year()),
                                          int(unsigned(date.month())),
                                          int(unsigned(date.day())),
                                          hour,
                                          task.minute,
                                          task.second,
                                          0};
            try {
                if (!task.IsDueAt(candidate))
                    continue;
                const SystemTimePoint moment = FromLocalDateTime(EncodeDateTime(candidate));
                if (moment > after)
                    return moment;
            } catch (const std::out_of_range&) {
                // A minute or second no clock shows: never asked.
            }
        }
    }
    return std::nullopt;
}
