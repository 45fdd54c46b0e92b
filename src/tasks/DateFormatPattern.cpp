#include "DateFormatPattern.h"

#include <QRegularExpression>

namespace {

// The field a run of `count` letters `letter` stands for; empty when the
// letter is no field.
QString FieldPattern(QChar letter, qsizetype count)
{
    switch (letter.unicode()) {
    case u'd':
    case u'M':
        return count == 1   ? QStringLiteral("\\d{1,2}")
               : count == 2 ? QStringLiteral("\\d{2}")
                            : QStringLiteral("\\p{L}+\\.?"); // day and month names
    case u'y':
        return count == 4   ? QStringLiteral("\\d{4}")
               : count == 2 ? QStringLiteral("\\d{2}")
                            : QStringLiteral("-?\\d+");
    case u'h':
    case u'H':
    case u'm':
    case u's':
        return count == 1 ? QStringLiteral("\\d{1,2}") : QStringLiteral("\\d{2}");
    case u'z':
        return count == 1 ? QStringLiteral("\\d{1,3}") : QStringLiteral("\\d{3}");
    case u't':
        return QStringLiteral("[\\w+:-]+");
    default:
        return {};
    }
}

} // namespace

QString DateFormatPattern(QStringView format, QChar slash)
{
    const auto literal = [slash](QString text) {
        text.replace(u'/', slash);
        return QRegularExpression::escape(text);
    };
    QString pattern;
    qsizetype pos = 0;
    while (pos < format.size()) {
        const QChar c = format[pos];
        if (c == u'\'') {
            const qsizetype end = format.indexOf(u'\'', pos + 1);
            const qsizetype stop = end < 0 ? format.size() : end;
            // '' is a quote itself, inside quotes and out.
            pattern += stop == pos + 1 ? QStringLiteral("'")
                                       : literal(format.sliced(pos + 1, stop - pos - 1).toString());
            pos = stop + 1;
            continue;
        }
        if (c == u'a' || c == u'A') {
            pattern += QStringLiteral("\\p{L}+\\.?"); // "AM", "PM" or the locale's words
            const bool twoLetters =
                pos + 1 < format.size() && (format[pos + 1] == u'p' || format[pos + 1] == u'P');
            pos += twoLetters ? 2 : 1;
            continue;
        }
        qsizetype count = 1;
        while (pos + count < format.size() && format[pos + count] == c)
            ++count;
        const QString field = FieldPattern(c, count);
        pattern += field.isEmpty() ? literal(format.sliced(pos, count).toString()) : field;
        pos += count;
    }
    return pattern;
}
