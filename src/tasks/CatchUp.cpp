// Runs that the schedule asked for while the program was not running.

#include "CatchUp.h"

#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "RunHistory.h"

#include <stdexcept>

namespace {

using namespace std::chrono;

DateTimeParts LocalParts(SystemTimePoint instant)
{
    DateTimeParts parts = DecodeDateTime(ToLocalDateTime(floor<seconds>(instant)));
    parts.millisecond = 0;
    return parts;
}

// Walks the task's candidate moments, one per unit of its interval, from the
// unit of lastUp to the unit of now; asks the schedule of each.
class MomentWalk {
public:
    MomentWalk(const TLaunchTask& task, SystemTimePoint lastUp, SystemTimePoint now)
        : task_(task), lastUp_(lastUp), now_(now)
    {}

    bool AnyDue() const
    {
        const DateTimeParts from = LocalParts(lastUp_);
        const DateTimeParts to = LocalParts(now_);
        switch (task_.interval) {
        case IntervalHourly:
            // Whole hours in instants: local minutes and seconds follow them.
            for (auto hourStart = floor<hours>(lastUp_); hourStart <= now_; hourStart += hours(1)) {
                DateTimeParts parts = LocalParts(hourStart);
                parts.minute = task_.minute;
                parts.second = task_.second;
                if (Due(parts))
                    return true;
            }
            return false;
        case IntervalDaily:
            for (auto date = LocalDate(from); date <= LocalDate(to); date += days(1)) {
                const year_month_day ymd(date);
                if (Due({int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())),
                         task_.hour, task_.minute, task_.second, 0}))
                    return true;
            }
            return false;
        case IntervalMonthly:
            for (int months = from.year * 12 + from.month - 1;
                 months <= to.year * 12 + to.month - 1; ++months) {
                if (Due({months / 12, months % 12 + 1, task_.day, task_.hour, task_.minute,
                         task_.second, 0}))
                    return true;
            }
            return false;
        case IntervalYearly:
            for (int y = from.year; y <= to.year; ++y) {
                if (Due({y, task_.month, task_.day, task_.hour, task_.minute, task_.second, 0}))
                    return true;
            }
            return false;
        case IntervalOnce:
            return Due(
                {task_.year, task_.month, task_.day, task_.hour, task_.minute, task_.second, 0});
        default:
            return false;
        }
    }

private:
    static sys_days LocalDate(const DateTimeParts& parts)
    {
        return sys_days(year_month_day(year(parts.year), month(unsigned(parts.month)),
                                       day(unsigned(parts.day))));
    }

    // The moment exists, lies in (lastUp, now] and the schedule asks for it.
    bool Due(const DateTimeParts& local) const
    {
        SystemTimePoint instant;
        try {
            instant = FromLocalDateTime(EncodeDateTime(local));
        } catch (const std::out_of_range&) {
            return false; // 31 April, 29 February of a common year
        }
        return instant > lastUp_ && instant <= now_ && task_.IsDueAt(local);
    }

    const TLaunchTask& task_;
    const SystemTimePoint lastUp_;
    const SystemTimePoint now_;
};

} // namespace

bool MissedScheduledRun(const TLaunchTask& task, SystemTimePoint lastUp, SystemTimePoint now)
{
    if (!task.catchup || now <= lastUp)
        return false;
    return MomentWalk(task, lastUp, now).AnyDue();
}

std::vector<TLaunchTask*> TasksToCatchUp(const TLaunchTasksList& tasks, RunHistory& history,
                                         SystemTimePoint now)
{
    std::vector<TLaunchTask*> missed;
    for (int i = 0; i < tasks.Count(); ++i) {
        TLaunchTask* task = tasks.Items(i);
        if (!task->catchup)
            continue;
        RunQuery newest;
        newest.task = task->Name();
        newest.limit = 1;
        const std::vector<RunRecord> runs = history.Runs(newest);
        if (!runs.empty() && MissedScheduledRun(*task, runs.front().queued, now))
            missed.push_back(task);
    }
    return missed;
}
