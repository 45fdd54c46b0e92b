#include "ProcessTree.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/prctl.h>
#include <unordered_map>

namespace {

// Fields of /proc/PID/stat counted after the command name's closing
// parenthesis (which may itself contain blanks and parentheses).
constexpr int StateField = 0;
constexpr int ParentField = 1;
constexpr int StartTimeField = 19;

bool ReadEntry(int pid, ProcessEntry* entry)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = line.sliced(close + 1).simplified().split(' ');
    if (fields.size() <= StartTimeField || fields[StateField].isEmpty())
        return false;
    bool parentOk = false;
    bool startOk = false;
    entry->pid = pid;
    entry->state = fields[StateField].front();
    entry->parent = fields[ParentField].toInt(&parentOk);
    entry->startTicks = fields[StartTimeField].toULongLong(&startOk);
    return parentOk && startOk;
}

} // namespace

std::vector<ProcessEntry> ListProcesses()
{
    std::vector<ProcessEntry> processes;
    const QStringList names =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    processes.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names) {
        bool isPid = false;
        const int pid = name.toInt(&isPid);
        ProcessEntry entry;
        if (isPid && ReadEntry(pid, &entry))
            processes.push_back(entry);
    }
    return processes;
}

std::vector<ProcessEntry> DescendantsOf(const std::vector<ProcessEntry>& processes, int root)
{
    std::unordered_multimap<int, const ProcessEntry*> children;
    for (const ProcessEntry& process : processes)
        children.emplace(process.parent, &process);
    std::vector<ProcessEntry> found;
    std::vector<int> pending{root};
    // A listing read while pids are reused may hold a loop: no entry is taken twice.
    while (!pending.empty() && found.size() < processes.size()) {
        const int parent = pending.back();
        pending.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            if (it->second->pid == root)
                continue;
            found.push_back(*it->second);
            pending.push_back(it->second->pid);
        }
    }
    return found;
}

bool BecomeChildSubreaper(QString* error)
{
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}
