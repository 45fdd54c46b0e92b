#pragma once

#include <QString>

class SettingsStore;

// How much of logs/ is kept: files last written longer ago than the days are
// removed, then the oldest until the folder's log files fit the cap.
struct LogRetention {
    static constexpr int DefaultDays = 90;
    static constexpr int DefaultMaxTotalMB = 200;

    int days = 0;             // 0: no age limit
    qint64 maxTotalBytes = 0; // 0: no cap
};

// Where the log's settings live in the user's settings store.
inline const QString LogSettingsKey = QStringLiteral("\\Software\\Taskvane\\Log");
inline const QString LogRetentionDaysName = QStringLiteral("RetentionDays");
inline const QString LogMaxTotalMBName = QStringLiteral("MaxTotalMB");

// The values RetentionDays and MaxTotalMB (0: no limit); the defaults when a
// value is absent or no whole number from 0 on.
LogRetention ReadLogRetention(const SettingsStore& settings);
