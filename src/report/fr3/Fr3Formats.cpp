#include "Fr3Formats.h"

#include "ValueFormat.h"

#include <QRegularExpression>

namespace {

QString Decimals(int count)
{
    return count > 0 ? u'.' + QString(count, u'0') : QString();
}

// Qt quotes literal text in single quotes, a quote itself as two.
QString QtLiteral(QStringView text)
{
    QString quoted = text.toString();
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

bool StartsWithNoCase(QStringView text, qsizetype at, QStringView word)
{
    return text.sliced(at).startsWith(word, Qt::CaseInsensitive);
}

qsizetype RunOf(QStringView text, qsizetype at, QChar letter)
{
    qsizetype end = at;
    while (end < text.size() && text[end].toLower() == letter)
        ++end;
    return end - at;
}

} // namespace

std::optional<QString> Fr3NumberFormat(QStringView format)
{
    // The engine writes float patterns as we do.
    if (IsNumberPattern(format.toString()))
        return format.toString();
    static const QRegularExpression spec(QStringLiteral(R"(^%(?:-?\d*)(?:\.(\d+))?([dfgnm])$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = spec.match(format.trimmed().toString());
    if (!match.hasMatch())
        return std::nullopt;
    const QChar type = match.capturedView(2).front().toLower();
    const int decimals = match.capturedView(1).isEmpty() ? 2 : match.capturedView(1).toInt();
    if (decimals > 18)
        return std::nullopt;
    switch (type.unicode()) {
    case u'd':
        return QStringLiteral("0");
    case u'g':
        return QString();
    case u'f':
        return u'0' + Decimals(decimals);
    default: // n and m: grouped thousands (money without its currency sign)
        return QStringLiteral("#,##0") + Decimals(decimals);
    }
}

std::optional<QString> Fr3DateTimeFormat(QStringView format)
{
    QString result;
    bool afterHour = false; // "m" right after an hour means minutes, as in Delphi
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        const QChar lower = c.toLower();
        if (c == u'\'' || c == u'"') {
            const qsizetype close = format.indexOf(c, i + 1);
            if (close < 0)
                return std::nullopt;
            result += QtLiteral(format.sliced(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        if (StartsWithNoCase(format, i, u"am/pm") || StartsWithNoCase(format, i, u"ampm")) {
            result += QStringLiteral("AP");
            i += StartsWithNoCase(format, i, u"ampm") ? 4 : 5;
            continue;
        }
        if (lower == u'd' || lower == u'y' || lower == u'h' || lower == u'n' || lower == u'm' ||
            lower == u's' || lower == u'z') {
            const qsizetype count = RunOf(format, i, lower);
            i += count;
            switch (lower.unicode()) {
            case u'd':
                if (count > 4)
                    return std::nullopt; // the locale's whole date: no pattern of ours
                result += QString(count, u'd');
                break;
            case u'y':
                result += count <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
                break;
            case u'h':
                result += QString(std::min<qsizetype>(count, 2), u'h');
                afterHour = true;
                continue;
            case u'n':
                result += QString(std::min<qsizetype>(count, 2), u'm');
                break;
            case u'm':
                result += afterHour && count <= 2 ? QString(count, u'm')
                                                  : QString(std::min<qsizetype>(count, 4), u'M');
                break;
            case u's':
                result += QString(std::min<qsizetype>(count, 2), u's');
                break;
            default:
                result += count >= 3 ? QStringLiteral("zzz") : QStringLiteral("z");
                break;
            }
            afterHour = false;
            continue;
        }
        if (c.isLetter())
            result += QtLiteral(QString(c));
        else
            result += c;
        ++i;
    }
    return result;
}

std::optional<QString> Fr3DisplayFormat(QStringView kind, QStringView format)
{
    if (kind.isEmpty() || kind == u"fkText")
        return QString();
    if (kind == u"fkNumeric")
        return Fr3NumberFormat(format);
    if (kind == u"fkDateTime")
        return Fr3DateTimeFormat(format);
    return std::nullopt;
}
