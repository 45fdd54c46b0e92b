/*
 * Parses dates, times and date-times written in the regional format of FormatSettings into
 * TDateTime. A date's field order comes from the short date pattern, and its pieces are split on
 * the date separator. A missing or two-digit year is completed from the clock's local year. A time
 * is split on the time separator, with optional seconds and a fraction after the decimal
 * separator. The readers only fill a DateTimeParts and report whether the text had the right
 * shape. Encode then builds the value and throws DateTimeConvertError quoting the original text
 * for either kind of failure.
 */
#include "DateTimeParse.h"

#include <QList>
#include <QStringView>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

enum class DateField { Day, Month, Year };

// The order of day, month and year in a date pattern.
std::vector<DateField> FieldOrder(const QString& pattern)
{
    // The first occurrence of each letter decides its place, so "yyyy-MM-dd" gives year, month,
    // day. A pattern lacking any of the three letters falls back to day, month, year.
    std::vector<DateField> order;
    for (const QChar c : pattern) {
        const std::optional<DateField> field = c == QLatin1Char('d')   ? DateField::Day
                                               : c == QLatin1Char('M') ? DateField::Month
                                               : c == QLatin1Char('y') ? DateField::Year
                                                                       : std::optional<DateField>();
        if (field && std::find(order.begin(), order.end(), *field) == order.end())
            order.push_back(*field);
    }
    if (order.size() != 3)
        return {DateField::Day, DateField::Month, DateField::Year};
    return order;
}

// One to maxDigits decimal digits and nothing else.
std::optional<int> ReadNumber(QStringView text, qsizetype maxDigits)
{
    // Signs, blanks and any other character than a digit are refused. At most four digits are
    // asked for, so the value cannot overflow.
    if (text.isEmpty() || text.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

int CurrentYear(const Clock& clock)
{
    return DecodeDateTime(ToLocalDateTime(clock.Now())).year;
}

int ExpandTwoDigitYear(int year, int currentYear, int window)
{
    // Example with current year 2025 and window 50: the threshold is 1975. Year 30 becomes 1930,
    // which is below the threshold, so it becomes 2030. Year 80 becomes 1980 and stays. With
    // window 0, the year is only put into the current century.
    const int threshold = currentYear - window;
    year += threshold / 100 * 100;
    if (window > 0 && year < threshold)
        year += 100;
    return year;
}

bool ReadDate(QStringView text, const Clock& clock, const FormatSettings& settings,
              DateTimeParts& parts)
{
    const QList<QStringView> pieces = text.split(settings.dateSeparator);
    std::vector<DateField> order = FieldOrder(settings.shortDateFormat);
    // Two pieces mean the year is left out. Year is then dropped from the order, the other two
    // keep their order, and the clock supplies the year.
    const bool withYear = pieces.size() == 3;
    if (!withYear) {
        if (pieces.size() != 2)
            return false;
        order.erase(std::find(order.begin(), order.end(), DateField::Year));
        parts.year = CurrentYear(clock);
    }
    for (size_t i = 0; i < order.size(); ++i) {
        // Pieces pair with order positions one to one, since both lists then hold three entries or
        // both hold two.
        const QStringView piece = pieces[static_cast<qsizetype>(i)];
        const std::optional<int> value = ReadNumber(piece, order[i] == DateField::Year ? 4 : 2);
        if (!value)
            return false;
        switch (order[i]) {
        case DateField::Day:
            parts.day = *value;
            break;
        case DateField::Month:
            parts.month = *value;
            break;
        case DateField::Year:
            // Only one or two typed digits count as a short year. "025" is read as year 25.
            parts.year = piece.size() <= 2 ? ExpandTwoDigitYear(*value, CurrentYear(clock),
                                                                settings.twoDigitYearCenturyWindow)
                                           : *value;
            break;
        }
    }
    return true;
}

bool ReadTime(QStringView text, const FormatSettings& settings, DateTimeParts& parts)
{
    const QList<QStringView> pieces = text.split(settings.timeSeparator);
    // Hour and minute are required and seconds are optional. Ranges are not checked here but left
    // to EncodeDateTime.
    if (pieces.size() != 2 && pieces.size() != 3)
        return false;
    const std::optional<int> hour = ReadNumber(pieces[0], 2);
    const std::optional<int> minute = ReadNumber(pieces[1], 2);
    if (!hour || !minute)
        return false;
    parts.hour = *hour;
    parts.minute = *minute;
    if (pieces.size() == 3) {
        // At most one decimal separator is allowed. The digits after it, up to three, are read as
        // a whole number of milliseconds, and without them the milliseconds are 0.
        const QList<QStringView> seconds = pieces[2].split(settings.decimalSeparator);
        if (seconds.size() > 2)
            return false;
        const std::optional<int> second = ReadNumber(seconds[0], 2);
        const std::optional<int> millisecond =
            seconds.size() == 2 ? ReadNumber(seconds[1], 3) : std::optional<int>(0);
        if (!second || !millisecond)
            return false;
        parts.second = *second;
        parts.millisecond = *millisecond;
    }
    return true;
}

// Encodes what was read, or reports the text when it was not a valid moment.
TDateTime Encode(bool read, const DateTimeParts& parts, const QString& text, const char* what)
{
    try {
        if (read)
            return EncodeDateTime(parts);
    } catch (const std::out_of_range&) {
    }
    throw DateTimeConvertError(
        QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)).toStdString());
}

} // namespace

TDateTime StrToDate(const QString& text, const Clock& clock, const FormatSettings& settings)
{
    DateTimeParts parts;
    // The text is read trimmed, but the error quotes it as it was given.
    const bool read = ReadDate(QStringView(text).trimmed(), clock, settings, parts);
    return Encode(read, parts, text, "date");
}

TDateTime StrToTime(const QString& text, const FormatSettings& settings)
{
    DateTimeParts parts;
    const bool read = ReadTime(QStringView(text).trimmed(), settings, parts);
    return Encode(read, parts, text, "time");
}

TDateTime StrToDateTime(const QString& text, const Clock& clock, const FormatSettings& settings)
{
    const QStringView trimmed = QStringView(text).trimmed();
    // The date is everything before the first whitespace. The trimmed rest is the time, and it may
    // be empty, which leaves a date alone.
    const auto blank =
        std::find_if(trimmed.begin(), trimmed.end(), [](QChar c) { return c.isSpace(); });
    const qsizetype dateLength = blank - trimmed.begin();
    const QStringView time = trimmed.sliced(dateLength).trimmed();
    DateTimeParts parts;
    // ReadTime runs only when the date was read.
    const bool read = ReadDate(trimmed.first(dateLength), clock, settings, parts) &&
                      (time.isEmpty() || ReadTime(time, settings, parts));
    return Encode(read, parts, text, "date and time");
}
