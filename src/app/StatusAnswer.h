#pragma once

#include <QByteArray>
#include <QString>

struct InstanceHolder;
struct PlannerSnapshot;

// The answers on the control channel: "ok" or "failed" on the first line,
// then the text for the administrator.
QByteArray OkAnswer(const QString& text);
QByteArray FailedAnswer(const QString& reason);

// The answer to "status": the process and its mode, the program folder,
// whether it plans, how many runs wait in the queue, then a line per task:
// name, state, last outcome ("none" before the first run), when the last run
// ended (dd.MM.yyyy hh:mm:ss, local time) and the outcome's status text, tab
// separated.
QByteArray StatusAnswer(const InstanceHolder& holder, const PlannerSnapshot& snapshot);

// The service manager's one-line status of the Planner.
QString ServiceStatusLine(const PlannerSnapshot& snapshot);
