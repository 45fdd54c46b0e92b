/*
 * Gives run states their stable names and encodes a mail's outcome as one lastDelivery text. A
 * failed delivery is a fixed prefix followed by the server's reply.
 */
#include "TaskRunStatus.h"

namespace {

const QString FailedPrefix = QStringLiteral("failed: ");

} // namespace

QString RunStateName(TaskRunState state)
{
    switch (state) {
    case TaskRunState::Idle:
        return QStringLiteral("idle");
    case TaskRunState::Queued:
        return QStringLiteral("queued");
    case TaskRunState::Running:
        return QStringLiteral("running");
    }
    return {};
}

QString SentDeliveryStatus()
{
    return QStringLiteral("sent");
}

QString FailedDeliveryStatus(const QString& reply)
{
    return FailedPrefix + reply;
}

std::optional<QString> FailedDeliveryReply(const QString& lastDelivery)
{
    // "sent" and an empty text give none. The prefix alone gives an empty reply.
    if (!lastDelivery.startsWith(FailedPrefix))
        return std::nullopt;
    return lastDelivery.mid(FailedPrefix.size());
}
