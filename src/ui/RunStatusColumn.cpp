#include "RunStatusColumn.h"

#include "FormIcons.h"
#include "RunStatusText.h"

#include <QTreeWidgetItem>

namespace {

// What the column shows, as one number: a status changes its state, or its
// run count when a run finished, whenever anything shown changes.
constexpr int ShownStatusRole = Qt::UserRole;

qulonglong ShownKey(const TaskRunStatus& status)
{
    return (qulonglong{status.runCount} << 8) | static_cast<qulonglong>(status.state);
}

} // namespace

void ShowRunStatus(QTreeWidgetItem& row, const TaskRunStatus& status)
{
    const QVariant shown = row.data(RunStatusColumn, ShownStatusRole);
    const qulonglong key = ShownKey(status);
    if (shown.isValid() && shown.toULongLong() == key)
        return;
    row.setText(RunStatusColumn, RunStatusText(status));
    row.setToolTip(RunStatusColumn, RunStatusToolTip(status));
    QIcon icon = RunStateIcon(status.state);
    if (icon.isNull() && status.runCount > 0)
        icon = OutcomeIcon(OutcomeOfLastResult(status.lastResult));
    row.setIcon(RunStatusColumn, icon);
    row.setData(RunStatusColumn, ShownStatusRole, key);
}
