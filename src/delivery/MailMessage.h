#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

struct MailAttachment {
    QString name; // the file name the recipient sees
    QByteArray content;
};

// One message as the program writes it: plain text and attachments.
struct MailMessage {
    QString from;
    QStringList to;
    QString subject;
    QString body;
    std::vector<MailAttachment> attachments = {};
};

// The message in Internet format (RFC 5322 with MIME), lines ending in CRLF:
// the subject and attachment names encoded per RFC 2047 and RFC 2231, the
// body and the attachments in base64, so that no text of a task or a file
// can end a header or the message. Throws std::invalid_argument when the
// sender or a recipient is no plain address (IsMailAddress).
QByteArray ComposeMail(const MailMessage& message, const QDateTime& date);

// The content type an attachment of that name gets.
QByteArray AttachmentType(const QString& name);
