/*
 * Tests TCritSection, a guard over a std::mutex returned by LockSection. Moving the guard hands
 * the lock to the new owner, and the mutex is unlocked only once, when that owner ends. Leave and
 * Enter release and retake the lock while the guard lives.
 */
#include "CritSection.h"

#include <future>
#include <gtest/gtest.h>

namespace {

// Asks from another thread, as a thread must not try a std::mutex it holds.
bool HeldByAnother(std::mutex& section)
{
    // A successful try_lock is undone at once, so asking leaves the mutex as it was found.
    return std::async(std::launch::async,
                      [&section] {
                          if (!section.try_lock())
                              return true;
                          section.unlock();
                          return false;
                      })
        .get();
}

TEST(CritSectionTest, MovedGuardLeavesTheSectionOnceWhenItsLastOwnerEnds)
{
    std::mutex section;
    {
        TCritSection first = LockSection(section);
        {
            TCritSection second = std::move(first);
            EXPECT_TRUE(HeldByAnother(section));
        }
        // The moved-to guard has unlocked the mutex. The moved-from guard must not unlock it again
        // when it ends.
        EXPECT_FALSE(HeldByAnother(section));
    }
    EXPECT_FALSE(HeldByAnother(section));
}

TEST(CritSectionTest, LeaveEndsTheSectionBeforeTheGuardEnds)
{
    std::mutex section;
    TCritSection guard = LockSection(section);
    guard.Leave();
    EXPECT_FALSE(HeldByAnother(section));
    guard.Enter();
    EXPECT_TRUE(HeldByAnother(section));
}

} // namespace
