#include "MailMessage.h"

#include "MailAddress.h"

#include <QFileInfo>
#include <QUuid>
#include <algorithm>
#include <stdexcept>

namespace {

constexpr qsizetype Base64LineLength = 76;
// Bytes of UTF-8 text in one encoded word: its base64 stays within the
// 75 characters RFC 2047 allows a word.
constexpr qsizetype EncodedWordBytes = 45;

QByteArray Base64Lines(const QByteArray& data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray lines;
    lines.reserve(encoded.size() + encoded.size() / Base64LineLength * 2 + 2);
    for (qsizetype at = 0; at < encoded.size(); at += Base64LineLength)
        lines += encoded.mid(at, Base64LineLength) + "\r\n";
    return lines;
}

// Encoded words of the text, folded one to a line; pieces end at whole
// characters so that each word decodes by itself.
QByteArray EncodedWords(const QString& text)
{
    QString flat = text;
    // A line end in a subject is a mistake, never a second header.
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    const QByteArray utf8 = flat.toUtf8();
    QByteArray words;
    qsizetype at = 0;
    while (at < utf8.size()) {
        qsizetype end = std::min(at + EncodedWordBytes, utf8.size());
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        if (!words.isEmpty())
            words += "\r\n ";
        words += "=?UTF-8?B?" + utf8.mid(at, end - at).toBase64() + "?=";
        at = end;
    }
    return words;
}

QByteArray CheckedAddress(const QString& address)
{
    if (!IsMailAddress(address))
        throw std::invalid_argument(
            QStringLiteral("\"%1\" is no mail address").arg(address).toStdString());
    return address.toLatin1();
}

// A plain quoted name when it is printable ASCII, else the name as RFC 2231
// says (filename*=UTF-8''...), which readers prefer to a guessed fallback.
QByteArray FileNameParameter(const QString& name)
{
    const bool plain = std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F && c != u'"' && c != u'\\';
    });
    if (plain)
        return "filename=\"" + name.toLatin1() + '"';
    return "filename*=UTF-8''" + name.toUtf8().toPercentEncoding();
}

} // namespace

QByteArray AttachmentType(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == u"pdf")
        return "application/pdf";
    if (suffix == u"xls")
        return "application/vnd.ms-excel";
    if (suffix == u"xlsx")
        return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    if (suffix == u"html" || suffix == u"htm")
        return "text/html";
    return "application/octet-stream";
}

QByteArray ComposeMail(const MailMessage& message, const QDateTime& date)
{
    QByteArrayList to;
    for (const QString& address : message.to)
        to << CheckedAddress(address);
    if (to.isEmpty())
        throw std::invalid_argument("a message needs a recipient");
    const QByteArray from = CheckedAddress(message.from);
    const QByteArray unique = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    const QByteArray boundary = "=_taskvane_" + unique;

    QByteArray mail;
    mail += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    mail += "From: " + from + "\r\n";
    mail += "To: " + to.join(",\r\n ") + "\r\n";
    mail += "Subject: " + EncodedWords(message.subject) + "\r\n";
    mail += "Message-ID: <" + unique + from.mid(from.indexOf('@')) + ">\r\n";
    mail += "MIME-Version: 1.0\r\n";
    mail += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";

    mail += "--" + boundary + "\r\n";
    mail += "Content-Type: text/plain; charset=UTF-8\r\n";
    mail += "Content-Transfer-Encoding: base64\r\n\r\n";
    mail += Base64Lines(message.body.toUtf8());
    for (const MailAttachment& attachment : message.attachments) {
        mail += "--" + boundary + "\r\n";
        mail += "Content-Type: " + AttachmentType(attachment.name) + "\r\n";
        mail +=
            "Content-Disposition: attachment;\r\n " + FileNameParameter(attachment.name) + "\r\n";
        mail += "Content-Transfer-Encoding: base64\r\n\r\n";
        mail += Base64Lines(attachment.content);
    }
    mail += "--" + boundary + "--\r\n";
    return mail;
}
