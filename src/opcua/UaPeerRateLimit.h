#pragma once

#include "DateTime.h"

#include <QHash>
#include <QString>
#include <unordered_map>
#include <vector>

// How often each peer address may open a connection: a bucket per address
// holds up to `burst` tokens and gains one every `refill`; a connection takes
// one, and a connection that finds the bucket empty is refused. An address
// whose bucket is full again is forgotten, so only addresses that connected
// lately cost memory.
class UaPeerRateLimit {
public:
    UaPeerRateLimit(int burst, std::chrono::milliseconds refill);

    enum class Verdict {
        Admitted,
        // The first refusal since the address was last forgotten.
        FirstRefused,
        Refused,
    };
    // Takes one of the address's tokens, when it has one.
    Verdict Admit(const QString& peer, SystemTimePoint now);

    struct Calmed {
        QString peer;
        int refused = 0;
    };
    // Forgets the addresses whose buckets are full again, and tells those of
    // them that had connections refused.
    std::vector<Calmed> Forget(SystemTimePoint now);
    // Addresses remembered.
    int PeerCount() const { return static_cast<int>(buckets_.size()); }

private:
    struct Bucket {
        int tokens = 0;
        // When the last token was gained (or the bucket was made).
        SystemTimePoint refilled;
        int refused = 0;
    };
    // Adds the tokens gained since the last refill.
    void Refill(Bucket& bucket, SystemTimePoint now) const;

    const int burst_;
    const std::chrono::milliseconds refill_;
    std::unordered_map<QString, Bucket> buckets_;
};
