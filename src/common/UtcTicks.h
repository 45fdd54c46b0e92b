#pragma once

#include "DateTime.h"

#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

// An instant as OPC carries it: 100 ns ticks since 1 January 1601 UTC (a
// FILETIME, an OPC UA DateTime). Its range covers every date a client can
// send, which a SystemTimePoint does not; 0 stands for "never".
struct UtcTicks {
    std::int64_t ticks = 0;

    friend auto operator<=>(UtcTicks, UtcTicks) = default;
};

UtcTicks ToUtcTicks(SystemTimePoint instant);

// ISO 8601 in UTC with milliseconds, e.g. "2026-03-01T09:00:00.000Z".
QString UtcTicksToText(UtcTicks instant);
// ISO 8601 with or without milliseconds; without an offset the text is local
// time. Nothing for any other text.
std::optional<UtcTicks> UtcTicksFromText(const QString& text);

// The local wall-clock time of an instant as an OLE date (days since
// 30 December 1899), and back: how variants turn dates into numbers.
TDateTime UtcTicksToOleDate(UtcTicks instant);
// Nothing for a number that is no date (not finite, or beyond year 9999).
std::optional<UtcTicks> UtcTicksFromOleDate(TDateTime local);
