#pragma once

#include "DateTime.h"

#include <optional>

class TLaunchTask;

// The first moment after `after` at which the task's schedule (its interval,
// period and start fields, asked as the Planner asks them each second) makes
// it due; nothing when none comes within eight years (a one-time task whose
// moment passed, a task without an interval).
std::optional<SystemTimePoint> NextScheduledRun(const TLaunchTask& task, SystemTimePoint after);
