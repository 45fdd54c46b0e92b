#include "XmlDocumentEncoding.h"

#include "AdminErrors.h"
#include "ConfigurationXml.h"
#include "Windows1251.h"

#include <QRegularExpression>
#include <QStringConverter>
#include <QXmlStreamReader>
#include <algorithm>
#include <vector>

namespace {

// What a document reads as: one entry per token, apart from the declaration,
// whose encoding is what the conversion changes.
struct XmlReading {
    QStringList tokens;
    std::vector<qint64> lines; // the line of each token
    QString error;             // empty when the whole document was read
    qint64 errorLine = 0;
};

XmlReading ReadTokens(const QByteArray& document)
{
    XmlReading reading;
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartDocument ||
            reader.tokenType() == QXmlStreamReader::Invalid)
            continue;
        // XML text holds no NUL, so it separates the parts unambiguously.
        QStringList parts{reader.tokenString(), reader.qualifiedName().toString(),
                          reader.text().toString(), reader.processingInstructionTarget().toString(),
                          reader.processingInstructionData().toString()};
        for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations())
            parts << declaration.prefix().toString() + u'=' + declaration.namespaceUri().toString();
        for (const QXmlStreamAttribute& attribute : reader.attributes())
            parts << attribute.qualifiedName().toString() + u'=' + attribute.value().toString();
        reading.tokens << parts.join(QChar(0));
        reading.lines.push_back(reader.lineNumber());
    }
    if (reader.hasError()) {
        reading.error = reader.errorString();
        reading.errorLine = reader.lineNumber();
    }
    return reading;
}

// The encoding named by the declaration, else the one a byte order mark shows, else UTF-8.
QString EncodingOf(const QByteArray& document)
{
    QXmlStreamReader reader(document);
    if (reader.readNext() == QXmlStreamReader::StartDocument &&
        !reader.documentEncoding().isEmpty())
        return reader.documentEncoding().toString();
    if (reader.hasError())
        throw CommandFailure(
            QStringLiteral("the XML declaration cannot be read: %1").arg(reader.errorString()));
    if (const std::optional<QStringConverter::Encoding> marked =
            QStringConverter::encodingForData(document))
        return QString::fromLatin1(QStringConverter::nameForEncoding(*marked));
    return QStringLiteral("UTF-8");
}

// Windows-1251 bytes of the text, a numeric character reference for each
// character the code page lacks.
QByteArray EncodeWithReferences(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (const std::optional<char> byte = ToWindows1251(c)) {
            bytes += *byte;
            continue;
        }
        char32_t codePoint = c;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            codePoint = QChar::surrogateToUcs4(c, text[++i].unicode());
        bytes += "&#" + QByteArray::number(static_cast<quint32>(codePoint)) + ';';
    }
    return bytes;
}

// Whether the character a reference stands for may be written as itself:
// not one that ends or starts markup or a value, nor one that an attribute
// value turns into a blank or an editor does not show.
bool ReadableAsItself(char32_t codePoint)
{
    switch (codePoint) {
    case U'&':
    case U'<':
    case U'>':
    case U'"':
    case U'\'':
        return false;
    default:
        break;
    }
    if (codePoint > QChar::LastValidCodePoint || QChar::isSurrogate(codePoint) ||
        QChar::isNonCharacter(codePoint))
        return false;
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return false;
    default:
        return true;
    }
}

// The text of a run of character data or markup with its readable references replaced.
QString ReplaceReferences(QStringView text)
{
    static const QRegularExpression reference(QStringLiteral("&#(x[0-9A-Fa-f]+|[0-9]+);"));
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (QRegularExpressionMatchIterator it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QStringView digits = match.capturedView(1);
        bool ok = false;
        const uint codePoint =
            digits.startsWith(u'x') ? digits.sliced(1).toUInt(&ok, 16) : digits.toUInt(&ok, 10);
        if (!ok || !ReadableAsItself(codePoint))
            continue;
        out += text.sliced(copied, match.capturedStart() - copied);
        out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&codePoint), 1);
        copied = match.capturedEnd();
    }
    out += text.sliced(copied);
    return out;
}

} // namespace

QString WithCharactersForReferences(const QString& text)
{
    // A document type may declare entities and a processing instruction or a
    // CDATA section holds no references: such documents stay as they are.
    if (text.contains(QLatin1String("<!DOCTYPE")) || text.contains(QLatin1String("<![CDATA[")))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        // Comments and processing instructions are copied as they are.
        qsizetype special = text.size();
        QLatin1StringView end;
        for (const auto& [start, stop] :
             {std::pair{QLatin1StringView("<!--"), QLatin1StringView("-->")},
              std::pair{QLatin1StringView("<?"), QLatin1StringView("?>")}}) {
            const qsizetype found = text.indexOf(start, at);
            if (found >= 0 && found < special) {
                special = found;
                end = stop;
            }
        }
        out += ReplaceReferences(QStringView(text).sliced(at, special - at));
        if (special == text.size())
            break;
        const qsizetype stop = text.indexOf(end, special);
        const qsizetype after = stop < 0 ? text.size() : stop + end.size();
        out += QStringView(text).sliced(special, after - special);
        at = after;
    }
    // Whatever would read differently keeps its references.
    return ReadTokens(out.toUtf8()).tokens == ReadTokens(text.toUtf8()).tokens ? out : text;
}

QString DecodeXmlDocument(const QByteArray& document)
{
    const QString encoding = EncodingOf(document);
    QStringDecoder decoder(encoding.toLatin1().constData());
    if (!decoder.isValid())
        throw CommandFailure(QStringLiteral("the encoding \"%1\" is not known").arg(encoding));
    QString text = decoder.decode(document);
    if (decoder.hasError())
        throw CommandFailure(QStringLiteral("the document is not valid %1").arg(encoding));
    return text;
}

QString WithDeclaredEncoding(const QString& text, const QString& encoding)
{
    static const QRegularExpression declarationPattern(
        QStringLiteral(R"(^<\?xml\s.*?\?>)"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression encodingPattern(
        QStringLiteral(R"(\sencoding\s*=\s*("[^"]*"|'[^']*'))"));
    static const QRegularExpression versionPattern(
        QStringLiteral(R"(\sversion\s*=\s*("[^"]*"|'[^']*'))"));

    const QString quoted = u'"' + encoding + u'"';
    const QRegularExpressionMatch declaration = declarationPattern.match(text);
    if (!declaration.hasMatch())
        // On the same line as the document's start, so that line numbers stay.
        return QStringLiteral("<?xml version=\"1.0\" encoding=%1?>").arg(quoted) + text;

    QString result = text;
    const QString head = declaration.captured();
    if (const QRegularExpressionMatch named = encodingPattern.match(head); named.hasMatch())
        return result.replace(named.capturedStart(1), named.capturedLength(1), quoted);
    const QRegularExpressionMatch version = versionPattern.match(head);
    const qsizetype at = version.hasMatch() ? version.capturedEnd() : qsizetype{5};
    return result.insert(at, QStringLiteral(" encoding=") + quoted);
}

QByteArray ToWindows1251XmlDocument(const QByteArray& document)
{
    const XmlReading original = ReadTokens(document);
    if (!original.error.isEmpty())
        throw CommandFailure(QStringLiteral("the document is no well-formed XML: %1 (line %2)")
                                 .arg(original.error)
                                 .arg(original.errorLine));

    const QByteArray converted = EncodeWithReferences(
        WithDeclaredEncoding(DecodeXmlDocument(document), QStringLiteral("windows-1251")));
    const XmlReading stored = ReadTokens(converted);
    const auto [left, right] = std::mismatch(original.tokens.begin(), original.tokens.end(),
                                             stored.tokens.begin(), stored.tokens.end());
    if (left != original.tokens.end() || right != stored.tokens.end() || !stored.error.isEmpty()) {
        const auto index = static_cast<size_t>(left - original.tokens.begin());
        const qint64 line =
            index < original.lines.size() ? original.lines[index] : stored.errorLine;
        throw CommandFailure(
            QStringLiteral("line %1 holds characters that windows-1251 lacks in a name, a "
                           "comment, a processing instruction or a CDATA section, where no "
                           "character reference can stand in for them")
                .arg(line));
    }
    try {
        // What Taskvane itself will make of it.
        const ConfigurationDocument readable(converted);
    } catch (const ConfigurationError& error) {
        throw CommandFailure(QString::fromStdString(error.what()));
    }
    return converted;
}
