#pragma once

#include "RunOutcome.h"
#include "RunRecord.h"
#include "TaskRunStatus.h"

#include <QString>
#include <optional>

// The words the window uses for a task's state and a run's outcome.

// "успешно", "ошибка", "прервана по времени", "не запущена", "прервана остановом".
QString OutcomeText(RunOutcomeKind kind);
// The outcome's word, with the exit code of a failure: "ошибка, код 2".
QString OutcomeSummary(RunOutcomeKind kind, std::optional<int> exitCode);

// "письмо не доставлено": a run's mail given up after its last attempt.
QString DeliveryFailedText();

// The task list's state column: "в очереди" or "выполняется" while the task
// is busy, otherwise the summary of its last run, and after it
// DeliveryFailedText while the task's last mail is one given up; empty
// before its first run.
QString RunStatusText(const TaskRunStatus& status);
// The column's tooltip: the state, the last run's summary and its reason, and
// a mail given up with the server's reply, a line each.
QString RunStatusToolTip(const TaskRunStatus& status);

// Who asked for a run: "по расписанию", "из окна", or the OPC client: the
// user its session logged in as with the session name beside it
// ("оператор (Пульт)"), or the session name alone for an anonymous one.
QString RequesterText(RunRequester requester, const QString& client, const QString& user = {});
