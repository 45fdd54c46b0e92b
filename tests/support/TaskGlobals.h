#pragma once

#include "LaunchTasksList.h"

// The process-wide TasksList for one test.
class TaskGlobals {
public:
    TaskGlobals() { TasksList = new TLaunchTasksList(true); }
    ~TaskGlobals()
    {
        delete TasksList;
        TasksList = nullptr;
    }
    TaskGlobals(const TaskGlobals&) = delete;
    TaskGlobals& operator=(const TaskGlobals&) = delete;
};
