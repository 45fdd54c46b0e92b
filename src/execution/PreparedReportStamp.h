#pragma once

#include <QDateTime>
#include <QString>

// What the file system tells of the prepared report at one moment. A run's
// generator prepared a new report when the stamp taken after it ended differs
// from the one taken before it started.
struct PreparedReportStamp {
    bool exists = false;
    QDateTime modified = {};
    QDateTime changed = {}; // the metadata's change: a replaced file changes it
    qint64 size = -1;

    static PreparedReportStamp Of(const QString& path);
    bool operator==(const PreparedReportStamp&) const = default;
};

// The prepared report the generator leaves in the program folder.
QString PreparedReportPath();
