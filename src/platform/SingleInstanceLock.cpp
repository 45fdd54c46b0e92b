#include "SingleInstanceLock.h"

#include "FileDescriptor.h"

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

constexpr mode_t OthersAndGroup = S_IRWXG | S_IRWXO;

QString SystemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes the folder when it is missing. Empty when it is a real folder of
// this user that only the user can enter (group and other bits are taken
// away); else why it cannot hold the lock.
QString PrivateFolderProblem(const QString& folder)
{
    const QByteArray local = QFile::encodeName(folder);
    if (::mkdir(local.constData(), 0700) != 0 && errno != EEXIST)
        return SystemError(errno);
    struct stat info {};
    if (::lstat(local.constData(), &info) != 0)
        return SystemError(errno);
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a symbolic link");
    if (!S_ISDIR(info.st_mode))
        return QStringLiteral("it is not a folder");
    if (info.st_uid != ::getuid())
        return QStringLiteral("it belongs to the user id %1").arg(info.st_uid);
    if ((info.st_mode & OthersAndGroup) != 0 &&
        ::chmod(local.constData(), info.st_mode & 07777 & ~OthersAndGroup) != 0)
        return SystemError(errno);
    return {};
}

QString CacheHome()
{
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative path is invalid by the XDG rules and is ignored.
    if (!cache.isEmpty() && QDir::isAbsolutePath(cache))
        return cache;
    return QDir::home().filePath(QStringLiteral(".cache"));
}

} // namespace

SingleInstanceLock::SingleInstanceLock(QString name)
{
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo(runtimeDir).isDir()) {
        path_ = QDir(runtimeDir).filePath(name + QStringLiteral(".lock"));
        return;
    }
    // Another account can plant anything in /tmp, but nothing in the user's
    // home: the cache there comes first, /tmp is for users without a home.
    const QString cacheHome = CacheHome();
    const QString cacheFolder = QDir(cacheHome).filePath(QStringLiteral("taskvane"));
    QString problem = QDir().mkpath(cacheHome) ? PrivateFolderProblem(cacheFolder)
                                               : QStringLiteral("cannot be made");
    QString folder = cacheFolder;
    if (!problem.isEmpty()) {
        folder = QDir(QDir::tempPath()).filePath(QStringLiteral("taskvane-%1").arg(::getuid()));
        if (const QString tempProblem = PrivateFolderProblem(folder); !tempProblem.isEmpty())
            problem =
                QStringLiteral("%1: %2; %3: %4").arg(cacheFolder, problem, folder, tempProblem);
        else
            problem.clear();
    }
    if (problem.isEmpty())
        path_ = QDir(folder).filePath(name + QStringLiteral(".lock"));
    else
        folderProblem_ = QStringLiteral("no private folder for the lock: %1").arg(problem);
}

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
    if (path_.isEmpty()) {
        problem_ = folderProblem_;
        return false;
    }
    // No symlinks and no files of other users, wherever the folder is.
    // Close-on-exec, or a report generator we start would inherit the lock.
    const int fd = ::open(QFile::encodeName(path_).constData(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        return Refuse(error == ELOOP ? QStringLiteral("it is a symbolic link")
                                     : SystemError(error));
    }
    struct stat info {};
    QString reason;
    if (::fstat(fd, &info) != 0)
        reason = SystemError(errno);
    else if (!S_ISREG(info.st_mode))
        reason = QStringLiteral("it is not a regular file");
    else if (info.st_uid != ::getuid())
        reason = QStringLiteral("it belongs to the user id %1").arg(info.st_uid);
    else if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        fd_ = fd;
        return true;
    } else if (errno != EWOULDBLOCK) {
        reason = SystemError(errno);
    }
    ::close(fd);
    // Without a reason another copy holds the lock: nothing to report.
    return reason.isEmpty() ? false : Refuse(reason);
}

QString SingleInstanceLock::ControlSocketPath() const
{
    if (path_.isEmpty())
        return {};
    return path_.chopped(QStringLiteral(".lock").size()) + QStringLiteral(".sock");
}

bool SingleInstanceLock::Publish(const QByteArray& holder)
{
    if (fd_ < 0 || ::ftruncate(fd_, 0) != 0)
        return false;
    return ::pwrite(fd_, holder.constData(), static_cast<size_t>(holder.size()), 0) ==
           holder.size();
}

QByteArray SingleInstanceLock::ReadHolder() const
{
    if (path_.isEmpty())
        return {};
    const FileDescriptor file(
        ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::getuid())
        return {};
    // A holder record is a line or three; anything longer is no record.
    constexpr qsizetype Longest = 8192;
    QByteArray holder(Longest, Qt::Uninitialized);
    const ssize_t size = ::pread(file.Get(), holder.data(), Longest, 0);
    if (size <= 0)
        return {};
    holder.truncate(size);
    return holder;
}

bool SingleInstanceLock::Refuse(const QString& reason)
{
    problem_ = QStringLiteral("%1: %2").arg(path_, reason);
    return false;
}
