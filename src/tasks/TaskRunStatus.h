#pragma once

#include "DateTime.h"

#include <QString>
#include <cstdint>
#include <optional>

// Where a task stands between runs: waiting for its moment, waiting in the
// planning queue, or with its report generator running.
enum class TaskRunState : std::uint8_t {
    Idle,
    Queued,
    Running,
};

// Stable names for OPC clients and the command line: "idle", "queued", "running".
QString RunStateName(TaskRunState state);

// What the runs since start left: the state and the last finished run.
// Main-thread object, like the task that holds it.
struct TaskRunStatus {
    TaskRunState state = TaskRunState::Idle;
    std::optional<SystemTimePoint> lastRun = std::nullopt; // when the last run ended
    int lastResult = 0;                                    // RunOutcome::LastResult of the last run
    QString lastError = {};  // its status text (RunOutcome::StatusText); empty after a success
    QString lastReason = {}; // its whole reason, for the user's own window
    double lastDuration = 0; // its seconds from start to end; 0 when it did not start
    std::uint32_t runCount = 0;

    bool operator==(const TaskRunStatus&) const = default;
};
