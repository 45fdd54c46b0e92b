#include "LogFolderCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <tuple>
#include <vector>

namespace {

struct LogFile {
    QString path;
    qint64 size;
    qint64 modified; // milliseconds since 1970 UTC
    bool current;
};

qint64 Milliseconds(SystemTimePoint instant)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch())
        .count();
}

std::vector<LogFile> LogFiles(const QString& folder, const QString& currentFile)
{
    const QString current =
        currentFile.isEmpty() ? QString() : QFileInfo(currentFile).absoluteFilePath();
    std::vector<LogFile> files;
    for (const QFileInfo& info :
         QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (!IsLogFileName(info.fileName()))
            continue;
        files.push_back({info.absoluteFilePath(), info.size(),
                         info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch(),
                         info.absoluteFilePath() == current});
    }
    std::sort(files.begin(), files.end(), [](const LogFile& a, const LogFile& b) {
        return std::tie(a.modified, a.path) < std::tie(b.modified, b.path);
    });
    return files;
}

} // namespace

bool IsLogFileName(const QString& fileName)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(launcher_\\d\\d\\.\\d\\d\\.\\d{4}_\\d+|crash_[A-Za-z0-9_-]+)\\.txt$"));
    return pattern.match(fileName).hasMatch();
}

LogFolderCleanup CleanLogFolder(const QString& folder, const QString& currentFile,
                                SystemTimePoint now, const LogRetention& retention)
{
    LogFolderCleanup cleanup;
    std::vector<LogFile> files = LogFiles(folder, currentFile);
    if (retention.days > 0) {
        const qint64 oldest = Milliseconds(now - std::chrono::days(retention.days));
        std::erase_if(files, [&](const LogFile& file) {
            const bool removed =
                !file.current && file.modified < oldest && QFile::remove(file.path);
            cleanup.removedByAge += removed;
            return removed;
        });
    }
    if (retention.maxTotalBytes <= 0)
        return cleanup;
    qint64 total = 0;
    for (const LogFile& file : files)
        total += file.size;
    for (const LogFile& file : files) {
        if (total <= retention.maxTotalBytes)
            break;
        if (file.current || !QFile::remove(file.path))
            continue;
        total -= file.size;
        ++cleanup.removedByCap;
        cleanup.bytesRemovedByCap += file.size;
    }
    return cleanup;
}
