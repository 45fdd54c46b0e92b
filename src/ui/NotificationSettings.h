#pragma once

#include <QString>

class SettingsStore;

// Where the user decides whether a run that did not succeed is announced
// from the notification-area icon.
inline const QString NotificationSettingsKey =
    QStringLiteral("\\Software\\Taskvane\\Notifications");
inline const QString RunFailuresValueName = QStringLiteral("RunFailures");

// On unless the value says "0". Throws std::runtime_error when the store
// cannot be read.
bool RunFailureNotificationsOn(const SettingsStore& settings);
// Throws std::runtime_error when the value cannot be stored.
void SetRunFailureNotifications(SettingsStore& settings, bool on);
