#pragma once

#include "TOpcItemServer.h"
#include "UaTypes.h"
#include "UaWellKnownIds.h"

#include <chrono>
#include <vector>

enum class UaMonitoringMode : quint32 { Disabled = 0, Sampling = 1, Reporting = 2 };
// What makes a new sample differ from the last one.
enum class UaDataChangeTrigger : quint32 { Status = 0, StatusValue = 1, StatusValueTimestamp = 2 };

// What a client may set on a monitored item, as revised by the server.
struct UaMonitoringSettings {
    quint32 clientHandle = 0;
    std::chrono::milliseconds samplingInterval{0};
    quint32 queueSize = 1;
    bool discardOldest = true;
    UaDataChangeTrigger trigger = UaDataChangeTrigger::StatusValue;
};

struct UaItemNotification {
    quint32 clientHandle = 0;
    UaDataValue value;
};

// One attribute watched for a subscription, mostly the Value of an item of
// the item server: samples that differ from the last one, by the trigger,
// wait in a bounded queue until published.
class UaMonitoredItem {
public:
    // The Value of an item of the item server.
    UaMonitoredItem(quint32 id, QString itemId, OpcItemHandle handle,
                    UaTimestampsToReturn timestamps, UaMonitoringMode mode,
                    const UaMonitoringSettings& settings);
    // Any other attribute, read through the address space.
    UaMonitoredItem(quint32 id, UaNodeId node, quint32 attributeId, UaTimestampsToReturn timestamps,
                    UaMonitoringMode mode, const UaMonitoringSettings& settings);

    quint32 Id() const { return id_; }
    bool OfItem() const { return ofItem_; }
    // Items of the item server only.
    const QString& ItemId() const { return itemId_; }
    OpcItemHandle Handle() const { return handle_; }
    // Attributes read through the address space only.
    const UaNodeId& Node() const { return node_; }
    quint32 AttributeId() const { return attributeId_; }
    const UaMonitoringSettings& Settings() const { return settings_; }
    UaMonitoringMode Mode() const { return mode_; }
    bool IsGone() const { return gone_; }

    void Modify(UaTimestampsToReturn timestamps, const UaMonitoringSettings& settings);
    // Disabling drops the queue; the next sample after enabling is reported whatever it is.
    void SetMode(UaMonitoringMode mode);

    void Sample(const UaDataValue& value);
    // The item no longer exists: this status is reported once, then nothing.
    void Lose(quint32 status, UaDateTime now);

    bool HasNotifications() const { return mode_ == UaMonitoringMode::Reporting && Queued() > 0; }
    // Moves queued values out, oldest first, until out holds limit entries.
    // A value without a server time stamp gets the publish time.
    void TakeNotifications(std::vector<UaItemNotification>& out, size_t limit,
                           UaDateTime publishTime);

    // A polled item: true when its sample is due (a clock set back holds it
    // back by one interval at most); then Sampled once it is taken.
    bool SampleDue(SystemTimePoint now);
    void Sampled(SystemTimePoint now);

    // When a polled item is sampled next.
    SystemTimePoint nextSample;

private:
    bool Differs(const UaDataValue& value) const;
    void Enqueue(UaDataValue value);
    size_t Queued() const { return queue_.size() - head_; }
    void DropOldest();
    void ClearQueue();

    const quint32 id_;
    const bool ofItem_;
    const QString itemId_;
    const OpcItemHandle handle_ = 0;
    const UaNodeId node_;
    const quint32 attributeId_ = quint32(UaAttribute::Value);
    UaTimestampsToReturn timestamps_;
    UaMonitoringMode mode_;
    UaMonitoringSettings settings_;
    std::optional<UaDataValue> last_;
    // Values wait from head_ on, oldest first; the room of those taken is
    // reused, so that a steady stream of changes allocates nothing.
    std::vector<UaDataValue> queue_;
    size_t head_ = 0;
    bool gone_ = false;
};
