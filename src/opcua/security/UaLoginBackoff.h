#pragma once

#include "DateTime.h"

#include <QHash>
#include <QString>
#include <chrono>
#include <optional>

// Failed logins make the next ones wait, per client address and per user
// name alike: after n failures in a row, 1 s doubled n-1 times, at most 60 s.
// A login tried while it has to wait fails unchecked and counts as one more
// failure; a success clears both counts. A count left alone for a minute
// after its wait ended starts over. Time is passed in.
class UaLoginBackoff {
public:
    static constexpr std::chrono::seconds FirstDelay{1};
    static constexpr std::chrono::seconds MaxDelay{60};
    // Beyond so many counts those whose wait has ended are forgotten.
    static constexpr qsizetype MaxEntries = 4096;

    // Until when a login of that user from that address has to wait; nothing
    // when it may be tried now.
    std::optional<SystemTimePoint> WaitUntil(const QString& address, const QString& user,
                                             SystemTimePoint now) const;
    void Failed(const QString& address, const QString& user, SystemTimePoint now);
    void Succeeded(const QString& address, const QString& user);

private:
    struct Failures {
        int count = 0;
        SystemTimePoint waitUntil;
    };
    using Counts = QHash<QString, Failures>;

    static std::optional<SystemTimePoint> Blocked(const Counts& counts, const QString& key,
                                                  SystemTimePoint now);
    static void Fail(Counts& counts, const QString& key, SystemTimePoint now);

    Counts byAddress_;
    Counts byUser_;
};
