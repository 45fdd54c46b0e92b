// The schedule: a task is due only in the one second that matches its start
// fields, and then only every period-th unit counted from the start moment.

#include "LaunchTask.h"

#include <cmath>
#include <ctime>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace {

constexpr double HoursPerDay = 24.0;
constexpr double DaysPerMonth = 30.4375;
constexpr double DaysPerYear = 365.25;
constexpr double ShiftDays = 0.1 / 86400.0; // 100 ms

// The timer asks every task within the same second: split the local time once per second.
DateTimeParts LocalSecond(SystemTimePoint now)
{
    thread_local std::time_t cachedSecond = -1;
    thread_local DateTimeParts cachedParts;
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(now));
    if (seconds != cachedSecond) {
        cachedParts =
            DecodeDateTime(ToLocalDateTime(std::chrono::floor<std::chrono::seconds>(now)));
        cachedParts.millisecond = 0;
        cachedSecond = seconds;
    }
    return cachedParts;
}

} // namespace

DateTimeParts TLaunchTask::CurrentSecond() const
{
    return LocalSecond(clock_.Now());
}

bool TLaunchTask::PeriodMatches(const DateTimeParts& now, const DateTimeParts& start,
                                double daysPerUnit) const
{
    if (period == 1)
        return true;
    // A period the editor would refuse (read from a file) never falls due by schedule.
    if (period <= 0)
        return false;
    TDateTime startMoment;
    try {
        startMoment = EncodeDateTime(start);
    } catch (const std::out_of_range&) {
        // A start day this month or year lacks (31 April, 29 February): not due.
        return false;
    }
    TDateTime current = EncodeDateTime(now);
    current += current >= startMoment ? ShiftDays : -ShiftDays;
    const double units = std::fabs(current - startMoment) / daysPerUnit;
    const auto count = static_cast<std::uint64_t>(units);
    return count % static_cast<std::uint64_t>(period) == 0;
}

bool TLaunchTask::IsDueHourly() const
{
    return DueHourlyAt(CurrentSecond());
}

bool TLaunchTask::IsDueDaily() const
{
    return DueDailyAt(CurrentSecond());
}

bool TLaunchTask::IsDueMonthly() const
{
    return DueMonthlyAt(CurrentSecond());
}

bool TLaunchTask::IsDueYearly() const
{
    return DueYearlyAt(CurrentSecond());
}

bool TLaunchTask::IsDueOnce() const
{
    return DueOnceAt(CurrentSecond());
}

bool TLaunchTask::DueHourlyAt(const DateTimeParts& now) const
{
    if (now.minute != minute || now.second != second)
        return false;
    return PeriodMatches(now, {now.year, now.month, now.day, hour, minute, second, 0},
                         1.0 / HoursPerDay);
}

bool TLaunchTask::DueDailyAt(const DateTimeParts& now) const
{
    if (now.hour != hour || now.minute != minute || now.second != second)
        return false;
    return PeriodMatches(now, {now.year, now.month, day, hour, minute, second, 0}, 1.0);
}

bool TLaunchTask::DueMonthlyAt(const DateTimeParts& now) const
{
    if (now.day != day || now.hour != hour || now.minute != minute || now.second != second)
        return false;
    return PeriodMatches(now, {now.year, month, day, hour, minute, second, 0}, DaysPerMonth);
}

bool TLaunchTask::DueYearlyAt(const DateTimeParts& now) const
{
    if (now.month != month || now.day != day || now.hour != hour || now.minute != minute ||
        now.second != second)
        return false;
    return PeriodMatches(now, {year, month, day, hour, minute, second, 0}, DaysPerYear);
}

bool TLaunchTask::DueOnceAt(const DateTimeParts& now) const
{
    return now.year == year && now.month == month && now.day == day && now.hour == hour &&
           now.minute == minute && now.second == second;
}

bool TLaunchTask::IsDueBySchedule() const
{
    return IsDueAt(CurrentSecond());
}

bool TLaunchTask::IsDueAt(const DateTimeParts& localSecond) const
{
    switch (interval) {
    case IntervalHourly:
        return DueHourlyAt(localSecond);
    case IntervalDaily:
        return DueDailyAt(localSecond);
    case IntervalMonthly:
        return DueMonthlyAt(localSecond);
    case IntervalYearly:
        return DueYearlyAt(localSecond);
    case IntervalOnce:
        return DueOnceAt(localSecond);
    default:
        return false;
    }
}

bool TLaunchTask::IsDue()
{
    return DueRequest().has_value();
}

TLaunchTask::RunRequest TLaunchTask::RequestNow(RunRequester requester) const
{
    return {requester, {}, clock_.Now()};
}

std::optional<TLaunchTask::RunRequest> TLaunchTask::DueRequest()
{
    const auto thisSecond = std::chrono::floor<std::chrono::seconds>(clock_.Now());
    bool due = IsDueBySchedule();
    // A run that ends within its due second must not start once more in it.
    if (due) {
        due = thisSecond != lastScheduledSecond_;
        lastScheduledSecond_ = thisSecond;
    }
    // A client's run command makes the task due whatever the schedule says.
    if (runCommand_) {
        RunRequest commanded = RequestNow(RunRequester::OpcClient);
        std::tie(commanded.client, commanded.user) = *std::exchange(runCommand_, std::nullopt);
        return commanded;
    }
    if (!due)
        return std::nullopt;
    return RequestNow(RunRequester::Schedule);
}
