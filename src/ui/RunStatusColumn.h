#pragma once

#include "TaskRunStatus.h"

class QTreeWidgetItem;

// The task list's fourth column: the task's state and its last run's
// outcome, with a picture and a tooltip that gives the reason.
inline constexpr int RunStatusColumn = 3;

// Shows the status in the row unless the row shows it already, which is
// cheap to find out: the timer asks for every row on every pass.
void ShowRunStatus(QTreeWidgetItem& row, const TaskRunStatus& status);
