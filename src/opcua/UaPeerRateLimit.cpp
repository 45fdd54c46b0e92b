#include "UaPeerRateLimit.h"

#include <algorithm>

// Both values are raised to at least 1, so a new bucket always holds a token and Refill never
// divides by zero.
UaPeerRateLimit::UaPeerRateLimit(int burst, std::chrono::milliseconds refill)
    : burst_(std::max(burst, 1)), refill_(std::max(refill, std::chrono::milliseconds(1)))
{}

UaPeerRateLimit::Verdict UaPeerRateLimit::Admit(const QString& peer, SystemTimePoint now)
{
    // A new peer starts full and stamped now, so it needs no refill; a known peer is refilled
    // before spending.
    const auto [found, added] = buckets_.try_emplace(peer, Bucket{burst_, now, 0});
    Bucket& bucket = found->second;
    if (!added)
        Refill(bucket, now);
    if (bucket.tokens > 0) {
        --bucket.tokens;
        return Verdict::Admitted;
    }
    // refused counts from the bucket's creation, so only the first refusal of a remembered address
    // is FirstRefused.
    return ++bucket.refused == 1 ? Verdict::FirstRefused : Verdict::Refused;
}

std::vector<UaPeerRateLimit::Calmed> UaPeerRateLimit::Forget(SystemTimePoint now)
{
    std::vector<Calmed> calmed;
    for (auto bucket = buckets_.begin(); bucket != buckets_.end();) {
        Refill(bucket->second, now);
        // Only full buckets are dropped; one that refused connections is reported with its count
        // before going.
        if (bucket->second.tokens < burst_) {
            ++bucket;
            continue;
        }
        if (bucket->second.refused > 0)
            calmed.push_back({bucket->first, bucket->second.refused});
        bucket = buckets_.erase(bucket);
    }
    return calmed;
}

void UaPeerRateLimit::Refill(Bucket& bucket, SystemTimePoint now) const
{
    // A clock set back gives nothing, and takes nothing either.
    if (now < bucket.refilled) {
        bucket.refilled = now;
        return;
    }
    // Whole intervals only: with refill 100 ms and 250 ms elapsed, gained is 2 and refilled moves
    // on 200 ms, keeping the 50 ms remainder.
    const auto gained = (now - bucket.refilled) / refill_;
    if (gained == 0)
        return;
    // On reaching burst the leftover part of an interval is dropped, since a full bucket cannot
    // gain more.
    if (gained >= burst_ - bucket.tokens) {
        bucket.tokens = burst_;
        bucket.refilled = now;
        return;
    }
    bucket.tokens += static_cast<int>(gained);
    bucket.refilled += gained * refill_;
}
