#include "RunStatusText.h"

#include "TfrxResources.h"

#include <QStringList>

namespace {

QString Text(const char* key, const char* defaultText)
{
    return Localize(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

QString StateText(TaskRunState state)
{
    switch (state) {
    case TaskRunState::Queued:
        return Text("qr0861", "в очереди");
    case TaskRunState::Running:
        return Text("qr0862", "выполняется");
    case TaskRunState::Idle:
        break;
    }
    return {};
}

QString LastRunSummary(const RunOutcome& outcome)
{
    return OutcomeSummary(outcome.Kind(), outcome.ExitCode());
}

} // namespace

QString OutcomeText(RunOutcomeKind kind)
{
    switch (kind) {
    case RunOutcomeKind::Succeeded:
        return Text("qr0863", "успешно");
    case RunOutcomeKind::Failed:
        return Text("qr0864", "ошибка");
    case RunOutcomeKind::Terminated:
        return Text("qr0865", "прервана по времени");
    case RunOutcomeKind::NotStarted:
        return Text("qr0866", "не запущена");
    case RunOutcomeKind::Interrupted:
        return Text("qr0867", "прервана остановом");
    }
    return {};
}

QString OutcomeSummary(RunOutcomeKind kind, std::optional<int> exitCode)
{
    if (kind != RunOutcomeKind::Failed || !exitCode)
        return OutcomeText(kind);
    return QStringLiteral("%1, %2 %3").arg(OutcomeText(kind), Text("qr0824", "код")).arg(*exitCode);
}

QString DeliveryFailedText()
{
    return Text("qr1239", "письмо не доставлено");
}

QString RunStatusText(const TaskRunStatus& status)
{
    if (status.state != TaskRunState::Idle)
        return StateText(status.state);
    const QString summary = status.lastOutcome ? LastRunSummary(*status.lastOutcome) : QString();
    if (!FailedDeliveryReply(status.lastDelivery))
        return summary;
    return summary.isEmpty() ? DeliveryFailedText()
                             : summary + QStringLiteral("; ") + DeliveryFailedText();
}

QString RunStatusToolTip(const TaskRunStatus& status)
{
    QStringList lines;
    if (status.state != TaskRunState::Idle)
        lines << StateText(status.state);
    if (status.lastOutcome) {
        lines << LastRunSummary(*status.lastOutcome);
        if (!status.lastOutcome->Reason().isEmpty())
            lines << status.lastOutcome->Reason();
    }
    if (const std::optional<QString> reply = FailedDeliveryReply(status.lastDelivery))
        lines << QStringLiteral("%1: %2").arg(DeliveryFailedText(), *reply);
    return lines.join(u'\n');
}

QString RequesterText(RunRequester requester, const QString& client, const QString& user)
{
    switch (requester) {
    case RunRequester::Schedule:
        return Text("qr0873", "по расписанию");
    case RunRequester::Window:
        return Text("qr0874", "из окна");
    case RunRequester::OpcClient:
        break;
    }
    // The session name is the client's own; a nameless one is known by its protocol.
    const QString session = client.isEmpty() ? QStringLiteral("OPC") : client;
    // Who logged in is what matters; the session tells from where.
    return user.isEmpty() ? session : QStringLiteral("%1 (%2)").arg(user, session);
}
