#pragma once

#include "LaunchTasksList.h"
#include "TagsList.h"

// The process-wide TagsList and TasksList for one test, created and freed in
// the order start-up and shutdown use.
class TaskGlobals {
public:
    TaskGlobals()
    {
        TagsList = new TTagsList(false);
        TasksList = new TLaunchTasksList(true);
    }
    ~TaskGlobals()
    {
        delete TasksList;
        TasksList = nullptr;
        delete TagsList;
        TagsList = nullptr;
    }
    TaskGlobals(const TaskGlobals&) = delete;
    TaskGlobals& operator=(const TaskGlobals&) = delete;
};
