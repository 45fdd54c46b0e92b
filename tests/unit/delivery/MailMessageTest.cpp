/*
 * Checks which addresses count as plain mail addresses, how recipient lists are split, and that
 * ComposeMail builds a message from task-written texts. Carriage returns and line feeds hidden in
 * a subject, body or file name must never start a header line or an SMTP end-of-data line. It also
 * checks that refused senders or empty recipient lists throw std::invalid_argument, and how an
 * attachment's file name picks its MIME type.
 */
#include "MailMessage.h"

#include "MailAddress.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Only bare ASCII local@domain forms pass. Display names, angle brackets, quotes, spaces, a second
// @, leading or doubled dots, a domain label starting with a hyphen, any line break and non-ASCII
// letters are all refused.
TEST(MailAddress, TakesPlainAddressesOnly)
{
    const struct {
        const char* text;
        bool address;
    } rows[] = {
        {"shift.leader@plant.example", true},
        {"a+reports@mail-1.plant.example", true},
        {"root@localhost", true},
        {"", false},
        {"plant.example", false},
        {"a@b@c.example", false},
        {"a b@plant.example", false},
        {"<a@plant.example>", false},
        {"\"a\"@plant.example", false},
        {"a@plant.example\r\nBcc: all@else.example", false},
        {"a@plant.example\n", false},
        {".a@plant.example", false},
        {"a..b@plant.example", false},
        {"a@-plant.example", false},
        {"мастер@plant.example", false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(IsMailAddress(QString::fromUtf8(row.text)), row.address) << row.text;
}

TEST(MailAddress, SplitsListsAndNamesTheEntryThatIsNone)
{
    // Both ';' and ',' separate entries, spaces around entries are trimmed, and empty entries
    // between doubled separators are dropped.
    EXPECT_EQ(SplitRecipients(QStringLiteral(" a@x.example; b@x.example ,, c@x.example ")),
              (QStringList{QStringLiteral("a@x.example"), QStringLiteral("b@x.example"),
                           QStringLiteral("c@x.example")}));
    // A list made only of separators and blanks gives no recipients rather than an error.
    EXPECT_TRUE(SplitRecipients(QStringLiteral(" ; ")).isEmpty());
    try {
        SplitRecipients(QStringLiteral("a@x.example, b@x.example\r\nBcc: z@y.example"));
        FAIL() << "a header in a recipient list was taken";
    } catch (const std::invalid_argument& error) {
        // The exception text must quote the bad entry, checked here by finding its Bcc.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(u"Bcc")) << error.what();
    }
}

TEST(ComposeMail, KeepsEveryTaskTextOutOfTheHeaders)
{
    // The subject, the body and the attachment name each carry CR LF followed by header-like or
    // SMTP-like text. The body's lone dot followed by QUIT would end the DATA section if it were
    // sent as written.
    const MailMessage message{QStringLiteral("taskvane@plant.example"),
                              {QStringLiteral("a@plant.example")},
                              QStringLiteral("Сводка\r\nBcc: all@else.example"),
                              QStringLiteral("line\r\n.\r\nQUIT"),
                              {{QStringLiteral("смена\r\nX: y.pdf"), QByteArray("%PDF-1.4")}}};
    const QByteArray mail = ComposeMail(message, QDateTime::currentDateTimeUtc());
    const QString text = QString::fromLatin1(mail);
    // Every line is ASCII and either a header, its folded continuation, a
    // boundary, base64 or empty: nothing the task wrote starts a line.
    static const QRegularExpression allowed(
        QStringLiteral(R"(\A([A-Za-z-]+: .*| .*|--=_taskvane_.*|[A-Za-z0-9+/=]*)\z)"));
    for (const QString& line : text.split(QStringLiteral("\r\n")))
        EXPECT_TRUE(allowed.match(line).hasMatch()) << line.toStdString();
    // No line may begin with the Bcc taken from the subject.
    EXPECT_FALSE(text.contains(u'\n' + QStringLiteral("Bcc")));
    // A line holding only a dot would end the message for the SMTP server, so no such line may
    // appear.
    EXPECT_FALSE(mail.contains("\n.\r\n"));
    // Every line feed must follow a carriage return. The search resumes one byte after each hit.
    for (qsizetype at = 0; (at = mail.indexOf('\n', at + 1)) >= 0;)
        EXPECT_EQ(mail[at - 1], '\r') << "bare line feed at " << at;

    // A sender that is not a plain address is refused.
    EXPECT_THROW(
        ComposeMail({QStringLiteral("bad sender"), {QStringLiteral("a@x.example")}, {}, {}},
                    QDateTime::currentDateTimeUtc()),
        std::invalid_argument);
    // A message with no recipients is refused.
    EXPECT_THROW(
        ComposeMail({QStringLiteral("t@x.example"), {}, {}, {}}, QDateTime::currentDateTimeUtc()),
        std::invalid_argument);
}

TEST(ComposeMail, GivesAttachmentsTheirTypes)
{
    // The type follows the file extension regardless of case; a name without a known extension
    // gets application/octet-stream.
    EXPECT_EQ(AttachmentType(QStringLiteral("r.PDF")), "application/pdf");
    EXPECT_EQ(AttachmentType(QStringLiteral("r.xls")), "application/vnd.ms-excel");
    EXPECT_EQ(AttachmentType(QStringLiteral("r.html")), "text/html");
    EXPECT_EQ(AttachmentType(QStringLiteral("r")), "application/octet-stream");
}

} // namespace
