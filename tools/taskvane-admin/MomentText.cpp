/*
 * Formats and parses the tool's moments as "dd.MM.yyyy hh:mm:ss" with fixed, zero-padded fields,
 * through DecodeDateTime and EncodeDateTime.
 */
#include "MomentText.h"

#include <QRegularExpression>
#include <stdexcept>

QString MomentText(TDateTime moment)
{
    const DateTimeParts parts = DecodeDateTime(moment);
    return QString::asprintf("%02d.%02d.%04d %02d:%02d:%02d", parts.day, parts.month, parts.year,
                             parts.hour, parts.minute, parts.second);
}

std::optional<TDateTime> ParseMoment(const QString& text)
{
    // The pattern is compiled once: two-digit fields, a four-digit year and a single space. Values
    // it lets through that no calendar has are left to EncodeDateTime, whose std::out_of_range
    // becomes nothing.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d\d)\.(\d\d)\.(\d\d\d\d) (\d\d):(\d\d):(\d\d)$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto field = [&](int index) {
        return match.captured(index).toInt();
    };
    // Before 1900 the day count runs backwards and the arithmetic of the schedule with it.
    if (field(3) < 1900)
        return std::nullopt;
    try {
        return EncodeDateTime({field(3), field(2), field(1), field(4), field(5), field(6), 0});
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}
