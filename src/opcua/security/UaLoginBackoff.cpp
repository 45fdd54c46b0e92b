/*
 * Counts failed logins in two independent maps, one by client address and one by user name. Failed
 * sets a wait in both, WaitUntil reports the later wait still running, and Succeeded forgets both.
 */
#include "UaLoginBackoff.h"

#include <algorithm>

std::optional<SystemTimePoint>
UaLoginBackoff::WaitUntil(const QString& address, const QString& user, SystemTimePoint now) const
{
    const std::optional<SystemTimePoint> forAddress = Blocked(byAddress_, address, now);
    const std::optional<SystemTimePoint> forUser = Blocked(byUser_, user, now);
    if (forAddress && forUser)
        return std::max(*forAddress, *forUser);
    return forAddress ? forAddress : forUser;
}

void UaLoginBackoff::Failed(const QString& address, const QString& user, SystemTimePoint now)
{
    Fail(byAddress_, address, now);
    Fail(byUser_, user, now);
}

void UaLoginBackoff::Succeeded(const QString& address, const QString& user)
{
    byAddress_.remove(address);
    byUser_.remove(user);
}

std::optional<SystemTimePoint> UaLoginBackoff::Blocked(const Counts& counts, const QString& key,
                                                       SystemTimePoint now)
{
    const auto found = counts.constFind(key);
    if (found == counts.constEnd() || found->waitUntil <= now)
        return std::nullopt;
    return found->waitUntil;
}

void UaLoginBackoff::Fail(Counts& counts, const QString& key, SystemTimePoint now)
{
    // Pruning happens only when the map is full, and only entries whose wait has ended; while all
    // are still waiting the map grows past MaxEntries.
    if (counts.size() >= MaxEntries)
        counts.removeIf(
            [now](const Counts::iterator& entry) { return entry.value().waitUntil <= now; });
    Failures& failures = counts[key];
    // Example: a wait ending at t = 100 s and a failure at t = 161 s leave a gap over 60 s, so the
    // count restarts and the delay is 1 s again.
    if (failures.count > 0 && now - failures.waitUntil > MaxDelay)
        failures.count = 0;
    // 1 s, 2 s, 4 s ... never beyond the longest wait (and no shift beyond the type).
    const int doublings = std::min(failures.count, 6);
    // The cap only stops the count from overflowing; doublings stop at 6, and 64 s already yields
    // to MaxDelay.
    failures.count = std::min(failures.count + 1, 1000);
    const std::chrono::seconds delay =
        std::min<std::chrono::seconds>(FirstDelay * (1 << doublings), MaxDelay);
    failures.waitUntil = now + delay;
}
