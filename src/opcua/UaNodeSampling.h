#pragma once

#include "UaMonitoredItem.h"

#include <functional>
#include <optional>
#include <vector>

// Monitored attributes that are read through the address space rather than
// fed by the item server: a variable's Value (the server's status, its
// current time) at the item's sampling interval, any other attribute once,
// since those do not change while the node exists.
class UaNodeSampling {
public:
    using Reader =
        std::function<UaDataValue(const UaNodeId& node, quint32 attributeId, SystemTimePoint now)>;

    explicit UaNodeSampling(Reader read);

    // Starts sampling the monitored item, with its current value first.
    void Attach(UaMonitoredItem& item, SystemTimePoint now);
    void Detach(UaMonitoredItem& item);
    void SampleNow(UaMonitoredItem& item, SystemTimePoint now);

    // Samples every monitored Value whose time has come.
    void Poll(SystemTimePoint now);
    std::optional<SystemTimePoint> NextPoll() const;

private:
    const Reader read_;
    std::vector<UaMonitoredItem*> polled_;
};
