#include "SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString LockPathFor(const QString& name)
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo(runtimeDir).isDir())
        return QDir(runtimeDir).filePath(name + QStringLiteral(".lock"));
    return QStringLiteral("/tmp/%1-%2.lock").arg(name).arg(::getuid());
}

} // namespace

SingleInstanceLock::SingleInstanceLock(QString name) : path_(LockPathFor(name))
{}

SingleInstanceLock::~SingleInstanceLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool SingleInstanceLock::TryAcquire()
{
    problem_.clear();
    if (fd_ >= 0)
        return true;
    // No symlinks and no files of other users: /tmp is shared with everyone.
    // Close-on-exec, or a report generator we start would inherit the lock.
    const int fd = ::open(QFile::encodeName(path_).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        return Refuse(error == ELOOP ? QStringLiteral("it is a symbolic link")
                                     : QString::fromLocal8Bit(std::strerror(error)));
    }
    struct stat info {};
    QString reason;
    if (::fstat(fd, &info) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    else if (!S_ISREG(info.st_mode))
        reason = QStringLiteral("it is not a regular file");
    else if (info.st_uid != ::getuid())
        reason = QStringLiteral("it belongs to the user id %1").arg(info.st_uid);
    else if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fd_ = fd;
        return true;
    } else if (errno != EWOULDBLOCK) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    ::close(fd);
    // Without a reason another copy holds the lock: nothing to report.
    return reason.isEmpty() ? false : Refuse(reason);
}

bool SingleInstanceLock::Refuse(const QString& reason)
{
    problem_ = QStringLiteral("%1: %2").arg(path_, reason);
    return false;
}
