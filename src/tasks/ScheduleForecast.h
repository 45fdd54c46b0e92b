#pragma once

#include "DateTime.h"

#include <vector>

class TLaunchTask;

// How far ahead the forecast looks, in calendar years.
constexpr int ForecastYears = 30;

// The next moments, as local date-times in whole seconds, at or after `from`
// and at most ForecastYears later, at which the task's own schedule test
// answers due; at most `count` of them, earliest first.
//
// Only the wall-clock moments whose fields can match the task's start fields
// are asked (every hour, day, month or year, or the one moment), so that the
// answer comes at once whatever the period. A moment the local clock skips
// is never due; one it shows twice is listed once.
std::vector<TDateTime> NextDueMoments(const TLaunchTask& task, SystemTimePoint from, int count);
