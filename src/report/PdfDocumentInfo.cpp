#include "PdfDocumentInfo.h"

#include "ReportError.h"

#include <QRegularExpression>

namespace {

// A text string in UTF-16 with its byte order mark, written in hexadecimal so
// that no character needs escaping.
QByteArray TextString(const QString& text)
{
    QByteArray hex = "<FEFF";
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex + '>';
}

QByteArray DateString(const QDateTime& time)
{
    const int offset = time.offsetFromUtc() / 60;
    const QByteArray zone =
        offset == 0 ? QByteArray("Z")
                    : QByteArray(offset > 0 ? "+" : "-") +
                          QByteArray::number(std::abs(offset) / 60).rightJustified(2, '0') + '\'' +
                          QByteArray::number(std::abs(offset) % 60).rightJustified(2, '0') + '\'';
    return "(D:" + time.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + zone + ')';
}

QByteArray Required(const QRegularExpressionMatch& match, const char* what)
{
    if (!match.hasMatch())
        throw ReportError(QStringLiteral("the PDF file has no %1 to update").arg(what));
    return match.captured(1).toLatin1();
}

} // namespace

QByteArray DocumentInfoUpdate(const QByteArray& pdf, const TPdfDocumentInfo& info)
{
    const QString tail = QString::fromLatin1(pdf.right(4096));
    const qsizetype trailerAt = tail.lastIndexOf(QStringLiteral("trailer"));
    if (trailerAt < 0)
        throw ReportError(QStringLiteral("the PDF file has no trailer to update"));
    const QString trailer = tail.sliced(trailerAt);
    const QByteArray size = Required(
        QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailer), "object count");
    const QByteArray root =
        Required(QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(trailer),
                 "catalog");
    const QByteArray previous =
        Required(QRegularExpression(QStringLiteral("startxref\\s+(\\d+)")).match(trailer),
                 "cross-reference table");
    const QRegularExpressionMatch id =
        QRegularExpression(QStringLiteral("(/ID\\s*\\[[^\\]]*\\])")).match(trailer);

    QByteArray update = "\n";
    const qsizetype objectAt = pdf.size() + update.size();
    update += size + " 0 obj\n<<\n";
    update += "/Title " + TextString(info.title) + '\n';
    update += "/Author " + TextString(info.author) + '\n';
    update += "/Subject " + TextString(info.subject) + '\n';
    update += "/Creator " + TextString(info.creator) + '\n';
    update += "/CreationDate " + DateString(info.created) + '\n';
    update += ">>\nendobj\n";
    const qsizetype xrefAt = pdf.size() + update.size();
    update += "xref\n" + size + " 1\n";
    update += QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    update += "trailer\n<<\n/Size " + QByteArray::number(size.toLongLong() + 1) + "\n/Root " +
              root + "\n/Info " + size + " 0 R\n/Prev " + previous + '\n';
    if (id.hasMatch())
        update += id.captured(1).toLatin1() + '\n';
    update += ">>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return update;
}
