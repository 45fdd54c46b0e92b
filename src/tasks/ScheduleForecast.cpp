#include "ScheduleForecast.h"

#include "LaunchTask.h"
#include "ManualClock.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace {

using namespace std::chrono;

constexpr double UnixEpochDays = 25569.0; // 1 January 1970 as a TDateTime
constexpr double SecondsPerDay = 86400.0;

// A local date-time's seconds, counted as if the wall clock showed UTC.
std::int64_t WallSeconds(TDateTime local)
{
    return std::llround((local - UnixEpochDays) * SecondsPerDay);
}

year_month_day Date(int y, int m, int d)
{
    return year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
}

DateTimeParts Moment(const year_month_day& date, int hour, int minute, int second)
{
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            hour,
            minute,
            second,
            0};
}

// The same wall-clock moment ForecastYears later (the last day of the month
// for 29 February).
TDateTime Horizon(const DateTimeParts& from)
{
    year_month_day date = Date(from.year, from.month, from.day) + years{ForecastYears};
    if (!date.ok())
        date = year_month_day_last{date.year(), month_day_last{date.month()}};
    return EncodeDateTime(Moment(date, from.hour, from.minute, from.second));
}

// Instants of local wall-clock moments in ascending order. The UTC offset of
// the previous answer is tried first, since it changes only twice a year.
class LocalInstants {
public:
    // The instant at which the local clock shows the moment; nothing when the
    // clock skips it.
    std::optional<SystemTimePoint> Find(TDateTime local)
    {
        const std::int64_t wall = WallSeconds(local);
        SystemTimePoint instant =
            system_clock::from_time_t(static_cast<std::time_t>(wall - offset_));
        if (WallSeconds(ToLocalDateTime(instant)) != wall) {
            instant = FromLocalDateTime(local);
            if (WallSeconds(ToLocalDateTime(instant)) != wall)
                return std::nullopt;
        }
        offset_ = wall - system_clock::to_time_t(instant);
        return instant;
    }

private:
    std::int64_t offset_ = 0;
};

// Calls visit with every wall-clock moment from the day of `from` to the
// horizon's day whose fields can match the task's start fields, in ascending
// order, until visit answers false.
template <typename Visit>
void ForEachCandidate(const TLaunchTask& task, const DateTimeParts& from, TDateTime horizon,
                      Visit visit)
{
    if (task.minute > 59 || task.second > 59)
        return;
    const DateTimeParts last = DecodeDateTime(horizon);
    const sys_days firstDay{Date(from.year, from.month, from.day)};
    const sys_days lastDay{Date(last.year, last.month, last.day)};

    switch (task.interval) {
    case IntervalHourly:
        for (sys_days day = firstDay; day <= lastDay; day += days{1}) {
            for (int hour = day == firstDay ? from.hour : 0; hour < 24; ++hour) {
                if (!visit(Moment(year_month_day{day}, hour, task.minute, task.second)))
                    return;
            }
        }
        return;
    case IntervalDaily:
        if (task.hour > 23)
            return;
        for (sys_days day = firstDay; day <= lastDay; day += days{1}) {
            if (!visit(Moment(year_month_day{day}, task.hour, task.minute, task.second)))
                return;
        }
        return;
    case IntervalMonthly:
        if (task.hour > 23)
            return;
        for (year_month month = year{from.year} / from.month; month <= year{last.year} / last.month;
             month += months{1}) {
            const year_month_day date = month / task.day;
            if (date.ok() && !visit(Moment(date, task.hour, task.minute, task.second)))
                return;
        }
        return;
    case IntervalYearly:
        if (task.hour > 23)
            return;
        for (int y = from.year; y <= last.year; ++y) {
            const year_month_day date = Date(y, task.month, task.day);
            if (date.ok() && !visit(Moment(date, task.hour, task.minute, task.second)))
                return;
        }
        return;
    case IntervalOnce:
        if (const year_month_day date = Date(task.year, task.month, task.day);
            date.ok() && task.hour <= 23)
            visit(Moment(date, task.hour, task.minute, task.second));
        return;
    default:
        return;
    }
}

} // namespace

std::vector<TDateTime> NextDueMoments(const TLaunchTask& task, SystemTimePoint from, int count)
{
    std::vector<TDateTime> moments;
    if (count <= 0)
        return moments;
    from = floor<seconds>(from);
    const TDateTime fromLocal = ToLocalDateTime(from);
    const DateTimeParts fromParts = DecodeDateTime(fromLocal);
    const TDateTime horizon = Horizon(fromParts);

    // The task's own schedule test, asked at each candidate through a clock set to it.
    ManualClock clock;
    TLaunchTask probe(clock);
    probe.Assign(task);

    LocalInstants instants;
    ForEachCandidate(task, fromParts, horizon, [&](const DateTimeParts& parts) {
        const TDateTime local = EncodeDateTime(parts);
        if (local > horizon)
            return false;
        // A day either way covers any difference of UTC offsets.
        if (local < fromLocal - 1.0)
            return true;
        const std::optional<SystemTimePoint> instant = instants.Find(local);
        if (!instant || *instant < from)
            return true;
        clock.Set(*instant);
        if (probe.IsDueBySchedule())
            moments.push_back(local);
        return static_cast<int>(moments.size()) < count;
    });
    return moments;
}
