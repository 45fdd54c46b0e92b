#include "UaLoginBackoff.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const QString Address = QStringLiteral("192.0.2.7");
const QString OtherAddress = QStringLiteral("192.0.2.8");
const QString User = QStringLiteral("operator");
const QString OtherUser = QStringLiteral("scada");

} // namespace

// Each row: a login at that second, its outcome, and the wait it leaves for the
// next login of the same user from the same address (0: none).
TEST(UaLoginBackoffTest, FailuresInARowDoubleTheWaitUpToAMinute)
{
    enum class Outcome { Fails, Succeeds };
    struct Attempt {
        int atSecond;
        Outcome outcome;
        bool refusedUnchecked; // it came while it had to wait
        int waitAfter;         // seconds from this attempt
    };
    const Attempt attempts[] = {
        {0, Outcome::Fails, false, 1},   {1, Outcome::Fails, false, 2},
        {3, Outcome::Fails, false, 4},   {7, Outcome::Fails, false, 8},
        {15, Outcome::Fails, false, 16}, {31, Outcome::Fails, false, 32},
        {63, Outcome::Fails, false, 60}, {123, Outcome::Fails, false, 60},
        {150, Outcome::Fails, true, 60}, // too early: refused, and the wait starts anew
        {209, Outcome::Fails, true, 60}, {269, Outcome::Succeeds, false, 0},
        {270, Outcome::Fails, false, 1}, // a success has cleared the count
    };
    const SystemTimePoint start = SystemTimePoint(std::chrono::hours(24 * 365 * 50));
    UaLoginBackoff backoff;
    for (const Attempt& attempt : attempts) {
        const SystemTimePoint now = start + std::chrono::seconds(attempt.atSecond);
        const std::optional<SystemTimePoint> wait = backoff.WaitUntil(Address, User, now);
        EXPECT_EQ(wait.has_value(), attempt.refusedUnchecked) << "at " << attempt.atSecond;
        if (attempt.outcome == Outcome::Succeeds && !wait)
            backoff.Succeeded(Address, User);
        else
            backoff.Failed(Address, User, now);
        const std::optional<SystemTimePoint> next = backoff.WaitUntil(Address, User, now);
        const auto waited = next ? std::chrono::duration_cast<std::chrono::seconds>(*next - now)
                                 : std::chrono::seconds(0);
        EXPECT_EQ(waited.count(), attempt.waitAfter) << "at " << attempt.atSecond;
    }
}

TEST(UaLoginBackoffTest, TheAddressAndTheNameEachMakeLoginsWait)
{
    const SystemTimePoint now = SystemTimePoint(std::chrono::hours(24 * 365 * 50));
    UaLoginBackoff backoff;
    backoff.Failed(Address, User, now);
    backoff.Failed(Address, User, now + 1s);
    const SystemTimePoint later = now + 2s;
    // Another name from the same address, the same name from another address: both wait.
    EXPECT_EQ(backoff.WaitUntil(Address, OtherUser, later), now + 3s);
    EXPECT_EQ(backoff.WaitUntil(OtherAddress, User, later), now + 3s);
    EXPECT_FALSE(backoff.WaitUntil(OtherAddress, OtherUser, later));
    // Its own success clears the name and the address it came from.
    backoff.Succeeded(OtherAddress, User);
    EXPECT_EQ(backoff.WaitUntil(Address, OtherUser, later), now + 3s);
    EXPECT_FALSE(backoff.WaitUntil(OtherAddress, User, later));
}

TEST(UaLoginBackoffTest, ACountLeftAloneStartsOver)
{
    const SystemTimePoint now = SystemTimePoint(std::chrono::hours(24 * 365 * 50));
    UaLoginBackoff backoff;
    backoff.Failed(Address, User, now);
    backoff.Failed(Address, User, now + 1s); // waits 2 s, until 3 s
    // A minute after the wait ended, a failure waits 1 s again.
    const SystemTimePoint quiet = now + 3s + UaLoginBackoff::MaxDelay + 1s;
    EXPECT_FALSE(backoff.WaitUntil(Address, User, quiet));
    backoff.Failed(Address, User, quiet);
    EXPECT_EQ(backoff.WaitUntil(Address, User, quiet), quiet + 1s);
}

TEST(UaLoginBackoffTest, ManyNamesAreForgottenOnceTheirWaitEnded)
{
    const SystemTimePoint now = SystemTimePoint(std::chrono::hours(24 * 365 * 50));
    UaLoginBackoff backoff;
    for (int i = 0; i < UaLoginBackoff::MaxEntries; ++i)
        backoff.Failed(Address, QStringLiteral("guess%1").arg(i), now);
    EXPECT_TRUE(backoff.WaitUntil(OtherAddress, QStringLiteral("guess0"), now));
    // Once their wait is over, the next new name makes room: the counts start over.
    backoff.Failed(OtherAddress, QStringLiteral("new"), now + 2s);
    EXPECT_EQ(backoff.WaitUntil(OtherAddress, QStringLiteral("new"), now + 2s), now + 3s);
    const QString third = QStringLiteral("192.0.2.9");
    backoff.Failed(third, QStringLiteral("guess0"), now + 2s);
    EXPECT_EQ(backoff.WaitUntil(third, QStringLiteral("guess0"), now + 2s), now + 3s);
}
