#include "RunCgroup.h"

#include "FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Waits between passes over cgroup.procs, for SIGKILLed processes to leave it.
constexpr int KillPasses = 500;
constexpr unsigned long KillPassPauseMs = 2;

QString Prefix()
{
    return QStringLiteral("taskvane-%1-").arg(::getpid());
}

QByteArray ReadSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(1024 * 1024);
}

bool WriteValue(const QString& path, const QByteArray& value)
{
    const FileDescriptor file(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC));
    return file.Get() >= 0 &&
           ::write(file.Get(), value.constData(), static_cast<size_t>(value.size())) ==
               static_cast<ssize_t>(value.size());
}

// This process's cgroup in the unified hierarchy as /proc/self/cgroup names
// it ("/" at the top of what this process sees); empty when there is none.
QString OwnCgroupPath()
{
    QString ownPath;
    for (const QByteArray& line : ReadSmallFile(QStringLiteral("/proc/self/cgroup")).split('\n')) {
        if (line.startsWith("0::"))
            ownPath = QString::fromLocal8Bit(line.sliced(3));
    }
    return ownPath;
}

// Where the cgroup is mounted; empty when it is not.
QString CgroupFolder(const QString& ownPath)
{
    // mountinfo: ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS... - TYPE SOURCE SUPER
    for (const QByteArray& line :
         ReadSmallFile(QStringLiteral("/proc/self/mountinfo")).split('\n')) {
        const qsizetype separator = line.indexOf(" - ");
        if (separator < 0 || !line.sliced(separator + 3).startsWith("cgroup2 "))
            continue;
        const QList<QByteArray> fields = line.left(separator).split(' ');
        if (fields.size() < 5)
            continue;
        const QString root = QString::fromLocal8Bit(fields[3]);
        const QString mountPoint = QString::fromLocal8Bit(fields[4]);
        if (ownPath != root && !ownPath.startsWith(root == u"/" ? root : root + u'/'))
            continue;
        return QDir::cleanPath(mountPoint + u'/' + ownPath.sliced(root.size()));
    }
    return {};
}

bool Delegated(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    for (const char* name : {"trusted.delegate", "user.delegate"}) {
        if (::getxattr(path.constData(), name, nullptr, 0) >= 0)
            return true;
    }
    return false;
}

QList<int> ProcessesIn(const QString& folder)
{
    QList<int> pids;
    for (const QByteArray& line :
         ReadSmallFile(folder + QStringLiteral("/cgroup.procs")).split('\n')) {
        bool ok = false;
        const int pid = line.toInt(&ok);
        if (ok && pid > 0)
            pids << pid;
    }
    return pids;
}

void RemoveEmptyLeftovers(const QString& parent)
{
    const QStringList names =
        QDir(parent).entryList({Prefix() + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        ::rmdir(QFile::encodeName(QDir(parent).filePath(name)).constData());
}

} // namespace

QString RunCgroup::DelegatedParent()
{
    static const QString parent = [] {
        const QString ownPath = OwnCgroupPath();
        const QString folder = ownPath.isEmpty() ? QString() : CgroupFolder(ownPath);
        if (folder.isEmpty())
            return QString();
        const QByteArray path = QFile::encodeName(folder);
        const QByteArray procs = QFile::encodeName(folder + QStringLiteral("/cgroup.procs"));
        if (::access(path.constData(), W_OK) != 0 || ::access(procs.constData(), W_OK) != 0)
            return QString();
        return ownPath == u"/" || Delegated(folder) ? folder : QString();
    }();
    return parent;
}

std::unique_ptr<RunCgroup> RunCgroup::Create(const QString& parent, QString* error)
{
    static std::atomic<unsigned> serial{0};
    RemoveEmptyLeftovers(parent);
    const QString folder = QDir(parent).filePath(Prefix() + QString::number(++serial));
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    return std::unique_ptr<RunCgroup>(new RunCgroup(folder));
}

RunCgroup::~RunCgroup()
{
    ::rmdir(QFile::encodeName(folder_).constData());
}

bool RunCgroup::LimitMemory(qint64 bytes)
{
    return WriteValue(folder_ + QStringLiteral("/memory.max"), QByteArray::number(bytes));
}

int RunCgroup::OpenProcesses() const
{
    return ::open(QFile::encodeName(folder_ + QStringLiteral("/cgroup.procs")).constData(),
                  O_WRONLY | O_CLOEXEC);
}

void RunCgroup::KillAll()
{
    // cgroup.kill (Linux 5.14) also stops forks racing with it; without it
    // every process listed is killed, each once (its pid, once it has ended,
    // may name another process), until the list is empty.
    const bool killFile = WriteValue(folder_ + QStringLiteral("/cgroup.kill"), "1");
    QSet<int> killed;
    for (int pass = 0; pass < KillPasses; ++pass) {
        const QList<int> pids = ProcessesIn(folder_);
        if (pids.isEmpty())
            return;
        for (const int pid : pids) {
            if (killFile || killed.contains(pid))
                continue;
            ::kill(pid, SIGKILL);
            killed.insert(pid);
        }
        QThread::msleep(KillPassPauseMs);
    }
}
