#include "UtcTicks.h"

#include <QDateTime>
#include <cmath>

namespace {

constexpr std::int64_t TicksPerMSec = 10000;
// Milliseconds between 1601-01-01 and 1970-01-01.
constexpr std::int64_t MSecsFrom1601To1970 = 11644473600000LL;
// 1 January 10000, as an OLE date: the end of what variants hold as dates.
constexpr double OleDateLimit = 2958466.0;

QDateTime ToQDateTime(UtcTicks instant)
{
    // Floor division, so that instants before 1970 keep their millisecond.
    std::int64_t msecs = instant.ticks / TicksPerMSec;
    if (instant.ticks % TicksPerMSec < 0)
        --msecs;
    return QDateTime::fromMSecsSinceEpoch(msecs - MSecsFrom1601To1970, Qt::UTC);
}

UtcTicks FromQDateTime(const QDateTime& dateTime)
{
    return {(dateTime.toMSecsSinceEpoch() + MSecsFrom1601To1970) * TicksPerMSec};
}

} // namespace

UtcTicks ToUtcTicks(SystemTimePoint instant)
{
    const auto sinceUnix =
        std::chrono::duration_cast<std::chrono::nanoseconds>(instant.time_since_epoch()).count();
    return {sinceUnix / 100 + MSecsFrom1601To1970 * TicksPerMSec};
}

QString UtcTicksToText(UtcTicks instant)
{
    return ToQDateTime(instant).toString(Qt::ISODateWithMs);
}

std::optional<UtcTicks> UtcTicksFromText(const QString& text)
{
    const QDateTime dateTime = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!dateTime.isValid())
        return std::nullopt;
    return FromQDateTime(dateTime);
}

TDateTime UtcTicksToOleDate(UtcTicks instant)
{
    const QDateTime local = ToQDateTime(instant).toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    return EncodeDateTime({date.year(), date.month(), date.day(), time.hour(), time.minute(),
                           time.second(), time.msec()});
}

std::optional<UtcTicks> UtcTicksFromOleDate(TDateTime local)
{
    if (!std::isfinite(local) || std::fabs(local) >= OleDateLimit)
        return std::nullopt;
    const DateTimeParts parts = DecodeDateTime(local);
    const QDateTime dateTime(QDate(parts.year, parts.month, parts.day),
                             QTime(parts.hour, parts.minute, parts.second, parts.millisecond),
                             Qt::LocalTime);
    if (!dateTime.isValid())
        return std::nullopt;
    return FromQDateTime(dateTime);
}
