#include "StatusAnswer.h"

#include "InstanceHolder.h"
#include "Planner.h"
#include "RunOutcome.h"
#include "TfrxResources.h"

#include <QDateTime>

namespace {

// A name or text with a tab or line end would break the columns.
QString Cell(QString text)
{
    text.replace(u'\t', u' ');
    text.replace(u'\n', u' ');
    return text;
}

QString TaskLine(const PlannedTaskStatus& task)
{
    const TaskRunStatus& status = task.status;
    QString lastRun;
    if (status.lastRun)
        lastRun =
            QDateTime::fromMSecsSinceEpoch(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               status.lastRun->time_since_epoch())
                                               .count())
                .toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    const std::optional<RunOutcome>& outcome = status.lastOutcome;
    return QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
        .arg(Cell(task.name), RunStateName(status.state),
             outcome ? OutcomeName(outcome->Kind()) : QStringLiteral("none"), lastRun,
             outcome ? Cell(outcome->StatusText()) : QString());
}

} // namespace

QByteArray OkAnswer(const QString& text)
{
    return "ok\n" + text.toUtf8();
}

QByteArray FailedAnswer(const QString& reason)
{
    return "failed\n" + reason.toUtf8() + '\n';
}

QByteArray StatusAnswer(const InstanceHolder& holder, const PlannerSnapshot& snapshot)
{
    QString text = QStringLiteral("process: %1 (%2)\nprogram folder: %3\nplanning: %4\n"
                                  "queued: %5\n")
                       .arg(holder.processId)
                       .arg(ProgramModeName(holder.mode), holder.programFolder,
                            snapshot.planning ? QStringLiteral("on") : QStringLiteral("off"))
                       .arg(snapshot.queued);
    for (const PlannedTaskStatus& task : snapshot.tasks)
        text += TaskLine(task);
    return OkAnswer(text);
}

QString ServiceStatusLine(const PlannerSnapshot& snapshot)
{
    const QString counts =
        QStringLiteral("%1 %2, %3 %4")
            .arg(Localize(QStringLiteral("qr1040"), QStringLiteral("задач:")))
            .arg(snapshot.tasks.size())
            .arg(Localize(QStringLiteral("qr1041"), QStringLiteral("в очереди:")))
            .arg(snapshot.queued);
    return QStringLiteral("%1; %2").arg(
        snapshot.planning
            ? Localize(QStringLiteral("qr1042"), QStringLiteral("Планирование идёт"))
            : Localize(QStringLiteral("qr1043"), QStringLiteral("Планирование остановлено")),
        counts);
}
