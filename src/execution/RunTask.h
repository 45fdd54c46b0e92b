#pragma once

#include "LaunchTask.h"

class TLaunchThread;

// One run of the report generator for a task taken from the queue, asked for
// by request: start it, wait up to the task's waittime, kill it with
// everything it started when it overruns, set lastrun, log and record the
// outcome, hand it to the task, and have the report the run prepared shown
// when it succeeded and the task asks for it. Clears busy at the end of
// every run.
void RunTask(TLaunchThread& thread, TLaunchTask* task, const TLaunchTask::RunRequest& request);
