#include "ReportSettings.h"

#include "SettingsStore.h"

#include <limits>

namespace {

constexpr qint64 Mebibyte = 1024 * 1024;
// Above this a value in mebibytes would overflow bytes; it is no real limit anyway.
constexpr qint64 LargestMebibytes = std::numeric_limits<qint64>::max() / Mebibyte;

qint64 ReadCount(const SettingsStore& settings, const char* name, qint64 fallback,
                 qint64 largest = std::numeric_limits<qint64>::max())
{
    const std::optional<QString> text =
        settings.ReadString(ReportsSettingsKey, QLatin1String(name));
    bool ok = false;
    const qint64 value = text ? text->trimmed().toLongLong(&ok) : 0;
    return ok && value >= 0 && value <= largest ? value : fallback;
}

} // namespace

TReportLimits ReadReportLimits(const SettingsStore& settings)
{
    const TReportLimits defaults;
    return {
        .templateBytes = ReadCount(settings, "MaxTemplateMB", defaults.templateBytes / Mebibyte,
                                   LargestMebibytes) *
                         Mebibyte,
        .rows = ReadCount(settings, "MaxRows", defaults.rows),
        .pages = ReadCount(settings, "MaxPages", defaults.pages),
        .chartPoints = ReadCount(settings, "MaxChartPoints", defaults.chartPoints),
    };
}

qint64 ReadGeneratorMemoryBytes(const SettingsStore& settings)
{
    return ReadCount(settings, "GeneratorMemoryMB", DefaultGeneratorMemoryMB, LargestMebibytes) *
           Mebibyte;
}
