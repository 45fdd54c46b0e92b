#pragma once

class TLaunchThread;
class TLaunchTask;

// One run of the report generator for a task taken from the queue (nothing
// happens for none): start it, wait up to the task's waittime, kill it when
// it overruns, set lastrun, have the result shown when the task asks for it.
// Clears busy at the end of every run.
void RunTask(TLaunchThread& thread, TLaunchTask* task);
