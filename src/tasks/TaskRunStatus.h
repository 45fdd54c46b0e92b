#pragma once

#include "DateTime.h"
#include "RunOutcome.h"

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
    std::optional<RunOutcome> lastOutcome = std::nullopt;  // none before the first run
    double lastDuration = 0; // its seconds from start to end; 0 when it did not start
    std::uint32_t runCount = 0;
    QString lastFile = {}; // the file a run wrote last; empty before the first
    // How the last run's mail ended: "sent" or "failed: " with the server's
    // reply; empty before the first mail.
    QString lastDelivery = {};

    bool operator==(const TaskRunStatus&) const = default;
};

// The lastDelivery of a mail sent, and of one given up with the server's reply.
QString SentDeliveryStatus();
QString FailedDeliveryStatus(const QString& reply);
// The reply of a lastDelivery that says the mail was given up; none otherwise.
std::optional<QString> FailedDeliveryReply(const QString& lastDelivery);
