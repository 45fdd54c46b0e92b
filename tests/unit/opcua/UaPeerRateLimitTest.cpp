/*
 * Tests a per-address token bucket for connections. Each address starts with burst tokens and
 * regains one per refill interval, never beyond the burst, and the first refusal in a run is
 * reported apart from later ones. Rows replay timed Admit calls on a new limiter. A second test
 * checks that Forget drops an address once its bucket is full again and reports its refusals.
 */
#include "UaPeerRateLimit.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Verdict = UaPeerRateLimit::Verdict;

// A fixed base time, so every step is an offset from it.
const SystemTimePoint Start = std::chrono::system_clock::from_time_t(1796000000);
// Two peers, one in IPv4 text form and one in IPv6, to show that buckets are kept per address
// string.
const QString A = QStringLiteral("192.0.2.1");
const QString B = QStringLiteral("2001:db8::1");

} // namespace

TEST(UaPeerRateLimitTest, EachAddressHasABurstThenOneConnectionPerRefill)
{
    struct Step {
        std::chrono::milliseconds at; // since the start
        QString peer;
        Verdict verdict;
    };
    struct Row {
        const char* what;
        int burst;
        std::vector<Step> steps;
    };
    // In the first row, with a burst of 3 and a 500 ms refill, the three tokens are used by 10 ms.
    // A token comes back at 500 ms but not at 499 ms, and at 600 ms the bucket is empty again. In
    // the second row an hour would be 7200 intervals, yet only three connections are admitted.
    const Row rows[] = {
        {"a burst, then refused until a token comes back",
         3,
         {{0ms, A, Verdict::Admitted},
          {0ms, A, Verdict::Admitted},
          {10ms, A, Verdict::Admitted},
          {20ms, A, Verdict::FirstRefused},
          {30ms, A, Verdict::Refused},
          {499ms, A, Verdict::Refused},
          {500ms, A, Verdict::Admitted},
          {600ms, A, Verdict::Refused}}},
        {"tokens come back at the pace of the refill, never beyond the burst",
         3,
         {{0ms, A, Verdict::Admitted},
          {0ms, A, Verdict::Admitted},
          {0ms, A, Verdict::Admitted},
          // Two intervals and a half: two tokens, the half counts towards the next.
          {1250ms, A, Verdict::Admitted},
          {1250ms, A, Verdict::Admitted},
          {1250ms, A, Verdict::FirstRefused},
          {1500ms, A, Verdict::Admitted},
          {1600ms, A, Verdict::Refused},
          // An hour later the burst, not 7 200 connections.
          {3601600ms, A, Verdict::Admitted},
          {3601600ms, A, Verdict::Admitted},
          {3601600ms, A, Verdict::Admitted},
          {3601600ms, A, Verdict::Refused}}},
        {"one address's churn leaves another's tokens alone",
         2,
         {{0ms, A, Verdict::Admitted},
          {0ms, A, Verdict::Admitted},
          {0ms, A, Verdict::FirstRefused},
          {0ms, B, Verdict::Admitted},
          {0ms, A, Verdict::Refused},
          {0ms, B, Verdict::Admitted},
          {0ms, B, Verdict::FirstRefused}}},
        {"a clock set back gives no tokens",
         1,
         {{10000ms, A, Verdict::Admitted},
          {0ms, A, Verdict::FirstRefused},
          {499ms, A, Verdict::Refused},
          {500ms, A, Verdict::Admitted}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row uses a 500 ms refill interval.
        UaPeerRateLimit limit(row.burst, 500ms);
        int index = 0;
        for (const Step& step : row.steps) {
            SCOPED_TRACE(index++);
            EXPECT_EQ(limit.Admit(step.peer, Start + step.at), step.verdict);
        }
    }
}

TEST(UaPeerRateLimitTest, AnAddressIsForgottenWhenItsBucketIsFullAgainWithItsRefusals)
{
    UaPeerRateLimit limit(2, 500ms);
    limit.Admit(A, Start);
    limit.Admit(A, Start);
    limit.Admit(A, Start);
    limit.Admit(A, Start);
    limit.Admit(B, Start);
    EXPECT_EQ(limit.PeerCount(), 2);

    // Nothing has refilled yet, so both addresses stay.
    EXPECT_TRUE(limit.Forget(Start + 499ms).empty());
    EXPECT_EQ(limit.PeerCount(), 2);
    // B took one token, A both of its own.
    EXPECT_TRUE(limit.Forget(Start + 500ms).empty());
    EXPECT_EQ(limit.PeerCount(), 1);
    // A is reported only once it has regained both tokens. Its count of 2 covers the first refusal
    // and the later one, whereas B, with no refusals, was dropped without a report.
    const std::vector<UaPeerRateLimit::Calmed> calmed = limit.Forget(Start + 1000ms);
    ASSERT_EQ(calmed.size(), 1u);
    EXPECT_EQ(calmed[0].peer, A);
    EXPECT_EQ(calmed[0].refused, 2);
    EXPECT_EQ(limit.PeerCount(), 0);

    // Forgotten: a new burst, and a new first refusal.
    EXPECT_EQ(limit.Admit(A, Start + 1000ms), Verdict::Admitted);
    EXPECT_EQ(limit.Admit(A, Start + 1000ms), Verdict::Admitted);
    // After being forgotten, A gets its full burst again, and the next refusal counts as a first
    // one.
    EXPECT_EQ(limit.Admit(A, Start + 1000ms), Verdict::FirstRefused);
}
