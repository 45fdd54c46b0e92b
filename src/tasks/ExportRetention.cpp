#include "ExportRetention.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

RetentionOutcome KeepNewestFiles(const QString& folder, const QRegularExpression& name, int keep)
{
    RetentionOutcome outcome;
    QFileInfoList files;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        if (!entry.isSymLink() && entry.isFile() && name.match(entry.fileName()).hasMatch())
            files << entry;
    }
    if (files.size() <= keep)
        return outcome;
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime aWritten = a.lastModified(), bWritten = b.lastModified();
        return aWritten != bWritten ? aWritten > bWritten : a.fileName() > b.fileName();
    });
    for (qsizetype i = keep; i < files.size(); ++i) {
        QFile file(files[i].filePath());
        if (file.remove())
            outcome.deleted << file.fileName();
        else
            outcome.failed << QStringLiteral("%1 (%2)").arg(file.fileName(), file.errorString());
    }
    return outcome;
}
