#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

// What keeping the newest files did.
struct RetentionOutcome {
    QStringList deleted;
    QStringList failed; // files that could not be deleted, each with the reason
};

// Keeps the `keep` newest regular files of `folder` (by the time they were
// last written, then by name) whose names `name` matches, and deletes the
// older ones. Folders, links and files of other names are never touched.
RetentionOutcome KeepNewestFiles(const QString& folder, const QRegularExpression& name, int keep);
