/*
 * Keeps the mail queue as one JSON array in a file: LoadMailQueue reads each entry back into a
 * QueuedMail, and SaveMailQueue writes the whole vector over the file or deletes it when the
 * vector is empty. Each entry holds the run id, the task, the recipients, the composed message as
 * base64 text, the attempt count, and the next attempt as milliseconds since the clock's epoch, so
 * both functions must use the same keys. Both report a bad file through Fail, which throws
 * std::runtime_error naming the path.
 */
#include "MailQueueFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <stdexcept>

namespace {

// duration_cast cuts off anything finer than a millisecond, so a time loaded back may be slightly
// earlier than the one saved.
qint64 Milliseconds(SystemTimePoint instant)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch())
        .count();
}

[[noreturn]] void Fail(const QString& path, const QString& why)
{
    throw std::runtime_error(QStringLiteral("%1: %2").arg(path, why).toStdString());
}

} // namespace

std::vector<QueuedMail> LoadMailQueue(const QString& path)
{
    QFile file(path);
    // A missing file means nothing waits, the same state SaveMailQueue leaves when it removes the
    // file.
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        Fail(path, file.errorString());
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Empty or broken JSON is rejected here, and so is valid JSON that is not an array.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        Fail(path, QStringLiteral("no mail queue: %1").arg(error.errorString()));
    std::vector<QueuedMail> queue;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject entry = value.toObject();
        QueuedMail mail;
        // A missing key reads as 0, an empty string or an empty array, so only the check below
        // catches an incomplete entry.
        mail.run = entry.value(u"run").toInteger();
        mail.task = entry.value(u"task").toString();
        for (const QJsonValue& recipient : entry.value(u"recipients").toArray())
            mail.recipients << recipient.toString();
        // The message was saved as base64 so that its CRLF lines and raw bytes survive as a JSON
        // string.
        mail.message = QByteArray::fromBase64(entry.value(u"message").toString().toLatin1());
        mail.attempts = entry.value(u"attempts").toInt();
        mail.nextAttempt =
            SystemTimePoint(std::chrono::milliseconds(entry.value(u"next").toInteger()));
        // One bad entry fails the whole load rather than being dropped.
        if (mail.recipients.isEmpty() || mail.message.isEmpty())
            Fail(path, QStringLiteral("a message without recipients or text"));
        queue.push_back(std::move(mail));
    }
    return queue;
}

void SaveMailQueue(const QString& path, const std::vector<QueuedMail>& queue)
{
    // An empty queue is stored as no file; a file that is already gone counts as done.
    if (queue.empty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            Fail(path, QStringLiteral("cannot be removed"));
        return;
    }
    QJsonArray entries;
    for (const QueuedMail& mail : queue) {
        entries.append(QJsonObject{
            {QStringLiteral("run"), mail.run},
            {QStringLiteral("task"), mail.task},
            {QStringLiteral("recipients"), QJsonArray::fromStringList(mail.recipients)},
            {QStringLiteral("message"), QString::fromLatin1(mail.message.toBase64())},
            {QStringLiteral("attempts"), mail.attempts},
            {QStringLiteral("next"), Milliseconds(mail.nextAttempt)},
        });
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the earlier queue in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        Fail(path, file.errorString());
    file.write(QJsonDocument(entries).toJson(QJsonDocument::Compact));
    if (!file.commit())
        Fail(path, file.errorString());
    // The program's umask made it private already; a copy run without it is made so now.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
