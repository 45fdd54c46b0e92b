#include "LogRetention.h"

#include "SettingsStore.h"

#include <algorithm>

namespace {

qint64 ReadCount(const SettingsStore& settings, const QString& name, qint64 fallback)
{
    const std::optional<QString> text = settings.ReadString(LogSettingsKey, name);
    bool ok = false;
    const qint64 value = text ? text->trimmed().toLongLong(&ok) : 0;
    return ok && value >= 0 ? value : fallback;
}

} // namespace

LogRetention ReadLogRetention(const SettingsStore& settings)
{
    constexpr qint64 MaxDays = 100'000;
    constexpr qint64 MaxMB = qint64{1} << 30;
    return {
        .days = static_cast<int>(std::min(
            ReadCount(settings, LogRetentionDaysName, LogRetention::DefaultDays), MaxDays)),
        .maxTotalBytes =
            std::min(ReadCount(settings, LogMaxTotalMBName, LogRetention::DefaultMaxTotalMB),
                     MaxMB) *
            1'048'576,
    };
}
