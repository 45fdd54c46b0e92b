#pragma once

#include "TaskRunStatus.h"

#include <QTreeWidgetItem>
#include <cstdint>
#include <optional>
#include <tuple>

// The task list's fourth column: the task's state and its last run's
// outcome, with a picture and a tooltip that gives the reason.
inline constexpr int RunStatusColumn = 3;

// A row of the task list; it remembers what its state column shows.
class TaskRow final : public QTreeWidgetItem {
public:
    TaskRow() : QTreeWidgetItem(UserType) {}
    explicit TaskRow(QTreeWidget* list) : QTreeWidgetItem(list, UserType) {}

    // Shows the status unless the row shows it already, which is cheap to
    // find out: the timer asks for every row on every pass.
    void ShowRunStatus(const TaskRunStatus& status);

private:
    // A status changes its state, its run count when a run finished, or its
    // last mail, whenever anything the column shows changes.
    std::optional<std::tuple<std::uint32_t, TaskRunState, QString>> shown_;
};
