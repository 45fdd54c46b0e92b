#pragma once

#include "DateTime.h"
#include "RunOutcome.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Who asked for a run.
enum class RunRequester {
    Schedule, // the check timer found the task due
    Window,   // a run command of the main window
    OpcClient // a write of the task's Execute tag; `client` names the session
};

// Stable names for storage and CSV: "schedule", "window", "opc".
QString RequesterName(RunRequester requester);
std::optional<RunRequester> RequesterFromName(const QString& name);

// One run as the history keeps it.
struct RunRecord {
    qint64 id = 0; // given by the history when recorded
    QString task = {};
    RunRequester requester = RunRequester::Schedule;
    QString client = {}; // the OPC client's session name
    QString user = {};   // the user that session logged in as
    SystemTimePoint queued = {};
    std::optional<SystemTimePoint> started = std::nullopt; // none when the generator did not start
    std::optional<SystemTimePoint> ended = std::nullopt;
    RunOutcome outcome = RunOutcome::Success();
    QString command = {};   // the command line as logged
    QStringList files = {}; // the report files the run wrote, as named on disk

    bool operator==(const RunRecord&) const = default;
};

// The runs' ids, in their order.
std::vector<qint64> RunIds(const std::vector<RunRecord>& runs);
