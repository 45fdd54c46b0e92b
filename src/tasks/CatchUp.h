#pragma once

#include "DateTime.h"

#include <vector>

class TLaunchTask;
class TLaunchTasksList;
class RunHistory;

// True when the task is marked catch-up and a moment of its schedule lies
// after lastUp and at or before now (both exclusive of lastUp itself).
bool MissedScheduledRun(const TLaunchTask& task, SystemTimePoint lastUp, SystemTimePoint now);

// The tasks marked catch-up whose schedule passed a moment since their last
// run in the history; a task the history knows no run of is left alone.
// Throws std::runtime_error when the history cannot be read.
std::vector<TLaunchTask*> TasksToCatchUp(const TLaunchTasksList& tasks, RunHistory& history,
                                         SystemTimePoint now);
