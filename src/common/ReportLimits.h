#pragma once

#include <QtGlobal>

// How much of each input one report run may take. 0 means no limit. The
// defaults leave room for any real report while stopping a template or a
// query that would take the machine's memory.
struct TReportLimits {
    // A template with embedded pictures is a few megabytes; 32 MiB is ten
    // times that and still cheap to hold in memory.
    qint64 templateBytes = 32 * 1024 * 1024;
    qint64 rows = 1'000'000; // per data set
    qint64 pages = 10'000;
    qint64 chartPoints = 100'000; // per chart: its rows times its series

    friend bool operator==(const TReportLimits&, const TReportLimits&) = default;
};

// Whether `count` goes beyond `limit` (0: no limit).
constexpr bool Exceeds(qint64 count, qint64 limit)
{
    return limit > 0 && count > limit;
}
