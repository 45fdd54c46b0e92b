#include "RepeatSummary.h"

#include "FakeClock.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

using Summaries = std::vector<std::pair<QString, int>>;

Summaries Sorted(const std::vector<RepeatSummary::Repeats>& summaries)
{
    Summaries taken;
    for (const RepeatSummary::Repeats& repeats : summaries)
        taken.emplace_back(repeats.record, repeats.count);
    std::sort(taken.begin(), taken.end());
    return taken;
}

Summaries TakeEnded(RepeatSummary& summary)
{
    return Sorted(summary.TakeEnded());
}

Summaries TakeAll(RepeatSummary& summary)
{
    return Sorted(summary.TakeAll());
}

} // namespace

TEST(RepeatSummaryTest, TheFirstIsWrittenAndItsRepeatsCountedUntilTheWindowEnds)
{
    FakeClock clock{SystemTimePoint(std::chrono::hours(24 * 365 * 50))};
    RepeatSummary summary(clock, 60s);
    EXPECT_TRUE(summary.Occurred(QStringLiteral("a"), QStringLiteral("record a")));
    EXPECT_TRUE(summary.Occurred(QStringLiteral("b"), QStringLiteral("record b")));
    clock.Advance(30s);
    EXPECT_FALSE(summary.Occurred(QStringLiteral("a"), QStringLiteral("record a")));
    EXPECT_FALSE(summary.Occurred(QStringLiteral("a"), QStringLiteral("record a")));
    clock.Advance(29s);
    EXPECT_FALSE(summary.Occurred(QStringLiteral("a"), QStringLiteral("record a")));
    EXPECT_TRUE(TakeEnded(summary).empty());
    clock.Advance(1s);
    // "b" did not repeat: nothing to summarize.
    EXPECT_EQ(TakeEnded(summary), (Summaries{{QStringLiteral("record a"), 3}}));
    EXPECT_TRUE(TakeEnded(summary).empty());
    EXPECT_TRUE(summary.Occurred(QStringLiteral("a"), QStringLiteral("record a")));
    EXPECT_TRUE(summary.Occurred(QStringLiteral("b"), QStringLiteral("record b")));
}

TEST(RepeatSummaryTest, ARecordAfterItsWindowKeepsTheCountOfTheOldOne)
{
    FakeClock clock{SystemTimePoint(std::chrono::hours(24 * 365 * 50))};
    RepeatSummary summary(clock, 60s);
    EXPECT_TRUE(summary.Occurred(QStringLiteral("a"), QStringLiteral("first a")));
    EXPECT_FALSE(summary.Occurred(QStringLiteral("a"), QStringLiteral("first a")));
    clock.Advance(60s);
    // Not taken in between: the new window starts, the old count is still summarized.
    EXPECT_TRUE(summary.Occurred(QStringLiteral("a"), QStringLiteral("second a")));
    EXPECT_EQ(TakeEnded(summary), (Summaries{{QStringLiteral("first a"), 1}}));
}

TEST(RepeatSummaryTest, BeyondTheKeysAllowedNewOnesAreCountedTogether)
{
    FakeClock clock{SystemTimePoint(std::chrono::hours(24 * 365 * 50))};
    RepeatSummary summary(clock, 60s, 2);
    EXPECT_TRUE(summary.Occurred(QStringLiteral("a"), QStringLiteral("a")));
    EXPECT_TRUE(summary.Occurred(QStringLiteral("b"), QStringLiteral("b")));
    EXPECT_FALSE(summary.Occurred(QStringLiteral("c"), QStringLiteral("c")));
    EXPECT_FALSE(summary.Occurred(QStringLiteral("d"), QStringLiteral("d")));
    clock.Advance(60s);
    EXPECT_EQ(TakeEnded(summary), (Summaries{{QString(), 2}}));
    // Their windows over, there is room again.
    EXPECT_TRUE(summary.Occurred(QStringLiteral("c"), QStringLiteral("c")));
}

TEST(RepeatSummaryTest, AtTheEndEveryCountIsTaken)
{
    FakeClock clock{SystemTimePoint(std::chrono::hours(24 * 365 * 50))};
    RepeatSummary summary(clock, 60s, 1);
    EXPECT_TRUE(summary.Occurred(QStringLiteral("a"), QStringLiteral("a")));
    EXPECT_FALSE(summary.Occurred(QStringLiteral("a"), QStringLiteral("a")));
    EXPECT_FALSE(summary.Occurred(QStringLiteral("b"), QStringLiteral("b")));
    EXPECT_TRUE(summary.TakeEnded().empty());
    EXPECT_EQ(TakeAll(summary), (Summaries{{QString(), 1}, {QStringLiteral("a"), 1}}));
    EXPECT_TRUE(summary.TakeAll().empty());
}
