#include "ProcessTree.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

std::vector<int> Pids(const std::vector<ProcessEntry>& processes)
{
    std::vector<int> pids;
    for (const ProcessEntry& process : processes)
        pids.push_back(process.pid);
    std::sort(pids.begin(), pids.end());
    return pids;
}

TEST(ProcessTree, DescendantsAreFoundThroughEveryGeneration)
{
    // 1 ─ 10 ─ 11 ─ 12      20 (unrelated) ─ 21
    //       └─ 13
    const std::vector<ProcessEntry> listing{
        {.pid = 1, .parent = 0},   {.pid = 10, .parent = 1},  {.pid = 11, .parent = 10},
        {.pid = 12, .parent = 11}, {.pid = 13, .parent = 10}, {.pid = 20, .parent = 1},
        {.pid = 21, .parent = 20},
    };
    EXPECT_EQ(Pids(DescendantsOf(listing, 10)), (std::vector<int>{11, 12, 13}));
    EXPECT_EQ(Pids(DescendantsOf(listing, 12)), std::vector<int>{});
    EXPECT_EQ(Pids(DescendantsOf(listing, 99)), std::vector<int>{});
}

TEST(ProcessTree, AListingWithALoopEnds)
{
    // Read while a pid was reused: 50 appears twice, once below its own child.
    const std::vector<ProcessEntry> listing{
        {.pid = 50, .parent = 1}, {.pid = 51, .parent = 50}, {.pid = 50, .parent = 51}};
    EXPECT_LE(DescendantsOf(listing, 1).size(), listing.size());
}

TEST(ProcessTree, ThisProcessIsListedWithItsParent)
{
    const std::vector<ProcessEntry> listing = ListProcesses();
    const auto self = std::find_if(listing.begin(), listing.end(),
                                   [](const ProcessEntry& entry) { return entry.pid == getpid(); });
    ASSERT_NE(self, listing.end());
    EXPECT_EQ(self->parent, getppid());
    EXPECT_GT(self->startTicks, 0u);
    EXPECT_NE(self->state, 'Z');
}

} // namespace
