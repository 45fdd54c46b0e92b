#pragma once

#include <QString>

class SettingsStore;

// Where the run history's settings live in the user's settings store.
inline const QString HistorySettingsKey = QStringLiteral("\\Software\\Taskvane\\History");
inline const QString HistoryRetentionValueName = QStringLiteral("RetentionDays");

// The retention in days (0: keep every run); the default when the value is
// absent or no whole number from 0 on.
int HistoryRetentionDays(const SettingsStore& settings);
