#include "PrivateFiles.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>

namespace {

constexpr mode_t OthersAndGroup = S_IRWXG | S_IRWXO;

std::optional<mode_t> ParseUmask(const QByteArray& text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 8);
    if (!ok || value > 0777)
        return std::nullopt;
    return static_cast<mode_t>(value);
}

// Read, not set and put back: another thread could create a file in between.
mode_t ProcessUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:"))
                return ParseUmask(line.mid(6)).value_or(OthersAndGroup);
        }
    }
    return OthersAndGroup;
}

bool Tighten(const QString& path)
{
    struct stat status {};
    const QByteArray local = path.toLocal8Bit();
    if (::lstat(local.constData(), &status) != 0 || S_ISLNK(status.st_mode) ||
        (status.st_mode & OthersAndGroup) == 0)
        return false;
    return ::chmod(local.constData(), status.st_mode & 07777 & ~OthersAndGroup) == 0;
}

} // namespace

void MakeNewFilesPrivate()
{
    const mode_t session = ::umask(OthersAndGroup);
    if (!ParseUmask(qgetenv(ExportUmaskVariable)))
        qputenv(ExportUmaskVariable, QByteArray::number(session, 8).rightJustified(3, '0'));
}

unsigned SharedFileMode()
{
    return 0666 & ~ParseUmask(qgetenv(ExportUmaskVariable)).value_or(ProcessUmask());
}

bool MakeSharedFolders(const QString& folder, QString* error)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    const QString parent = info.absolutePath();
    if (parent != info.absoluteFilePath() && !MakeSharedFolders(parent, error))
        return false;
    const QByteArray local = QFile::encodeName(info.absoluteFilePath());
    const mode_t mode = 0777 & ~ParseUmask(qgetenv(ExportUmaskVariable)).value_or(ProcessUmask());
    // This process's own umask takes the group's and others' rights at
    // mkdir; they are given back only to a folder made here.
    if (::mkdir(local.constData(), 0700) == 0) {
        ::chmod(local.constData(), mode);
        return true;
    }
    const int failure = errno;
    if (failure == EEXIST && QFileInfo(info.absoluteFilePath()).isDir())
        return true; // made meanwhile
    *error = QString::fromLocal8Bit(std::strerror(failure));
    return false;
}

QStringList TightenPrivateFiles(const QStringList& paths)
{
    QStringList changed;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.exists() || info.isSymLink())
            continue;
        if (Tighten(path))
            changed.append(path);
        if (!info.isDir())
            continue;
        QDirIterator inside(path,
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
        while (inside.hasNext()) {
            const QString entry = inside.next();
            if (Tighten(entry))
                changed.append(entry);
        }
    }
    return changed;
}
