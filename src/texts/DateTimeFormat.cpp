/*
 * Formats TDateTime values by walking a pattern left to right, turning quoted text, separators and
 * runs of field letters into text taken from FormatSettings. FormatDateTime, DateTimeToStr,
 * DateToStr and TimeToStr all end in FormatPattern, the last two with the settings' short date and
 * long time patterns.
 */
#include "DateTimeFormat.h"

namespace {

QString Number(int value, int width)
{
    // Pads with zeros up to width but never cuts, so Number(123, 2) gives "123".
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// The longest run of one pattern letter that forms a single field.
int LongestField(QChar letter)
{
    switch (letter.unicode()) {
    case 'd':
    case 'M':
    case 'y':
        return 4;
    case 'z':
        return 3;
    case 'h':
    case 'm':
    case 's':
        return 2;
    default:
        return 0;
    }
}

QString Field(QChar letter, int count, TDateTime value, const DateTimeParts& parts,
              const FormatSettings& settings)
{
    switch (letter.unicode()) {
    case 'd':
        if (count <= 2)
            return Number(parts.day, count);
        // Three letters give the short name and four the long one. Both lists are indexed from
        // DayOfWeek(value) - 1.
        return (count == 3 ? settings.shortDayNames : settings.longDayNames)[DayOfWeek(value) - 1];
    case 'M':
        if (count <= 2)
            return Number(parts.month, count);
        return (count == 3 ? settings.shortMonthNames : settings.longMonthNames)[parts.month - 1];
    case 'y':
        // "y" and "yy" give year % 100 in two digits. "yyy" acts like "yyyy".
        return count <= 2 ? Number(parts.year % 100, 2) : Number(parts.year, 4);
    case 'h':
        return Number(parts.hour, count);
    case 'm':
        return Number(parts.minute, count);
    case 's':
        return Number(parts.second, count);
    default: // 'z'
        // "z" and "zz" give the milliseconds unpadded. "zzz" pads them to three digits, so 7 ms
        // becomes "007".
        return Number(parts.millisecond, count == 3 ? 3 : 1);
    }
}

QString FormatPattern(const QString& pattern, TDateTime value, const FormatSettings& settings)
{
    const DateTimeParts parts = DecodeDateTime(value);
    QString out;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quote without its closing partner copies the rest of the pattern, and i then
            // passes the end. Two quotes in a row give nothing.
            qsizetype close = pattern.indexOf(c, i + 1);
            if (close < 0)
                close = pattern.size();
            out += QStringView(pattern).sliced(i + 1, close - i - 1);
            i = close + 1;
        } else if (c == QLatin1Char('/')) {
            // "/" and ":" stand for the regional separators and are never copied as they are.
            out += settings.dateSeparator;
            ++i;
        } else if (c == QLatin1Char(':')) {
            out += settings.timeSeparator;
            ++i;
        } else if (const int longest = LongestField(c); longest > 0) {
            int count = 1;
            while (count < longest && i + count < pattern.size() && pattern[i + count] == c)
                ++count;
            out += Field(c, count, value, parts, settings);
            i += count;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace

QString FormatDateTime(const QString& pattern, TDateTime value, const FormatSettings& settings)
{
    return pattern.isEmpty() ? DateTimeToStr(value, settings)
                             : FormatPattern(pattern, value, settings);
}

QString DateTimeToStr(TDateTime value, const FormatSettings& settings)
{
    const DateTimeParts parts = DecodeDateTime(value);
    QString text = DateToStr(value, settings);
    // Milliseconds are not checked, so 00:00:00.500 shows the date alone.
    if (parts.hour != 0 || parts.minute != 0 || parts.second != 0)
        text += QLatin1Char(' ') + TimeToStr(value, settings);
    return text;
}

QString DateToStr(TDateTime value, const FormatSettings& settings)
{
    return FormatPattern(settings.shortDateFormat, value, settings);
}

QString TimeToStr(TDateTime value, const FormatSettings& settings)
{
    return FormatPattern(settings.longTimeFormat, value, settings);
}
