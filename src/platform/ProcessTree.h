#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// One process as the system lists it. A pid together with its start time
// names a process for good: a pid alone may be reused once it is reaped.
struct ProcessEntry {
    int pid = 0;
    int parent = 0;
    std::uint64_t startTicks = 0; // since boot, in the system's clock ticks
    char state = 0;               // 'Z' for an ended process nobody has reaped yet

    bool SameProcess(const ProcessEntry& other) const
    {
        return pid == other.pid && startTicks == other.startTicks;
    }
};

// Every process visible in /proc, read in one pass. Processes that end while
// they are read are left out.
std::vector<ProcessEntry> ListProcesses();

// The processes below root (root itself not included), found through their parents.
std::vector<ProcessEntry> DescendantsOf(const std::vector<ProcessEntry>& processes, int root);

// Makes this process the one that inherits its descendants' orphans, instead
// of the system's init, so that a grandchild that left its parent's session
// can still be found and killed. False with the system's error text when the
// system refuses.
bool BecomeChildSubreaper(QString* error);
