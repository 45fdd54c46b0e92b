#include "PrivateFiles.h"

#include <QDirIterator>
#include <QFileInfo>
#include <sys/stat.h>

namespace {

constexpr mode_t OthersAndGroup = S_IRWXG | S_IRWXO;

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
    ::umask(OthersAndGroup);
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
