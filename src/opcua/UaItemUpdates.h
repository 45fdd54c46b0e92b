#pragma once

#include "UaMonitoredItem.h"

#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

// Where the values of monitored items come from. The first monitored item
// of an item asks the item server to push its changes; when it agrees, every
// pushed change goes to all monitored items of that item and the item is
// never polled, otherwise each monitored item reads it at its sampling
// interval. The last one removed ends the pushes.
class UaItemUpdates {
public:
    explicit UaItemUpdates(TOpcItemServer& items);
    ~UaItemUpdates();

    UaItemUpdates(const UaItemUpdates&) = delete;
    UaItemUpdates& operator=(const UaItemUpdates&) = delete;

    // Starts feeding the monitored item, with the item's current value first.
    void Attach(UaMonitoredItem& item, SystemTimePoint now);
    void Detach(UaMonitoredItem& item);
    // Reads the item's current value into the monitored item.
    void SampleNow(UaMonitoredItem& item, SystemTimePoint now);

    // Samples every polled monitored item whose time has come.
    void Poll(SystemTimePoint now);
    std::optional<SystemTimePoint> NextPoll() const;

    // The item server's items changed: items whose id no longer leads to
    // their handle are gone.
    void Revalidate(SystemTimePoint now);

private:
    struct Feed {
        OpcItemHandle handle = 0;
        QString itemId;
        bool pushed = false;
        std::vector<UaMonitoredItem*> items;
    };

    void Start(const std::shared_ptr<Feed>& feed);
    void Stop(Feed& feed);

    TOpcItemServer& items_;
    // Shared with the item server's change callbacks, which hold them weakly,
    // so that a callback that outlives its feed finds nothing to feed.
    std::unordered_map<OpcItemHandle, std::shared_ptr<Feed>> feeds_;
    // The feeds whose items are polled: the timers look at these alone, so
    // that pushed items cost nothing between their changes.
    std::unordered_set<Feed*> polled_;
};
