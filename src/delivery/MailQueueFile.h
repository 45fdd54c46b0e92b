#pragma once

#include "Clock.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// A composed message waiting to be handed to the mail server.
struct QueuedMail {
    qint64 run = 0; // the run's id in the history; 0 when it has none
    QString task = {};
    QStringList recipients = {};
    QByteArray message = {}; // as ComposeMail made it
    int attempts = 0;        // made so far
    SystemTimePoint nextAttempt = {};

    bool operator==(const QueuedMail&) const = default;
};

// The messages still waiting when the program ends, kept in one owner-only
// JSON file in the program folder (they carry reports and addresses) and
// sent at the next start.
inline QString MailQueueFileName()
{
    return QStringLiteral("mail-queue.json");
}

// Nothing when the file does not exist. Throws std::runtime_error when it
// exists but cannot be read as a queue.
std::vector<QueuedMail> LoadMailQueue(const QString& path);
// Replaces the file at once, removes it when nothing waits. Throws
// std::runtime_error when it cannot be written.
void SaveMailQueue(const QString& path, const std::vector<QueuedMail>& queue);
