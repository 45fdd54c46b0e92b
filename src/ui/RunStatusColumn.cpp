#include "RunStatusColumn.h"

#include "FormIcons.h"
#include "RunStatusText.h"

void TaskRow::ShowRunStatus(const TaskRunStatus& status)
{
    const std::tuple key(status.runCount, status.state, status.lastDelivery);
    if (shown_ == key)
        return;
    setText(RunStatusColumn, RunStatusText(status));
    setToolTip(RunStatusColumn, RunStatusToolTip(status));
    QIcon icon = RunStateIcon(status.state);
    if (icon.isNull() && FailedDeliveryReply(status.lastDelivery))
        icon = OutcomeIcon(RunOutcomeKind::Failed);
    if (icon.isNull() && status.lastOutcome)
        icon = OutcomeIcon(status.lastOutcome->Kind());
    setIcon(RunStatusColumn, icon);
    shown_ = key;
}
