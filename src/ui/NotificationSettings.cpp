/*
 * Reads and writes the one on/off value that decides whether failed runs are announced.
 */
#include "NotificationSettings.h"

#include "SettingsStore.h"

bool RunFailureNotificationsOn(const SettingsStore& settings)
{
    const std::optional<QString> value =
        settings.ReadString(NotificationSettingsKey, RunFailuresValueName);
    // A missing value means on; only "0" after trimming turns it off, so " 0 " is off while
    // "false" or "no" stay on.
    return !value || value->trimmed() != QLatin1String("0");
}

void SetRunFailureNotifications(SettingsStore& settings, bool on)
{
    settings.WriteString(NotificationSettingsKey, RunFailuresValueName,
                         on ? QStringLiteral("1") : QStringLiteral("0"));
}
