/*
 * Holds one monitored item's settings, its last reported value and a queue of values waiting to be
 * published. Sample filters values through Differs and Enqueue, Lose queues a final status and
 * marks the item gone, and TakeNotifications drains the queue in arrival order into a Publish
 * response. The queue is a vector read from head_, compacted only when it would otherwise grow.
 */
#include "UaMonitoredItem.h"

UaMonitoredItem::UaMonitoredItem(quint32 id, QString itemId, OpcItemHandle handle,
                                 UaTimestampsToReturn timestamps, UaMonitoringMode mode,
                                 const UaMonitoringSettings& settings)
    : id_(id), ofItem_(true), itemId_(std::move(itemId)), handle_(handle), timestamps_(timestamps),
      mode_(mode), settings_(settings)
{}

UaMonitoredItem::UaMonitoredItem(quint32 id, UaNodeId node, quint32 attributeId,
                                 UaTimestampsToReturn timestamps, UaMonitoringMode mode,
                                 const UaMonitoringSettings& settings)
    : id_(id), ofItem_(false), node_(std::move(node)), attributeId_(attributeId),
      timestamps_(timestamps), mode_(mode), settings_(settings)
{}

bool UaMonitoredItem::SampleDue(SystemTimePoint now)
{
    // Pulls the next sample in when the interval was shortened: with 1000 ms cut to 100 ms, a
    // sample due in 900 ms becomes due in 100 ms.
    nextSample = std::min(nextSample, now + settings_.samplingInterval);
    return !gone_ && nextSample <= now;
}

void UaMonitoredItem::Sampled(SystemTimePoint now)
{
    // With a 100 ms interval, a sample due at 1000 ms and taken at 1050 ms schedules the next one
    // at 1100 ms; if taken at 1250 ms, it schedules the next one at 1350 ms instead.
    nextSample += settings_.samplingInterval;
    // A late timer does not make up for the samples it missed.
    if (nextSample <= now)
        nextSample = now + settings_.samplingInterval;
}

void UaMonitoredItem::Modify(UaTimestampsToReturn timestamps, const UaMonitoringSettings& settings)
{
    timestamps_ = timestamps;
    settings_ = settings;
    // A smaller queue size trims the queue at once, from the oldest or the newest end, as Enqueue
    // does for a full queue.
    while (Queued() > settings_.queueSize) {
        if (settings_.discardOldest)
            DropOldest();
        else
            queue_.pop_back();
    }
}

void UaMonitoredItem::SetMode(UaMonitoringMode mode)
{
    // Forgetting the last value makes the first sample after re-enabling pass Differs, so the
    // current value is reported again.
    if (mode == UaMonitoringMode::Disabled) {
        ClearQueue();
        last_.reset();
    }
    mode_ = mode;
}

void UaMonitoredItem::Sample(const UaDataValue& value)
{
    if (gone_ || mode_ == UaMonitoringMode::Disabled || !Differs(value))
        return;
    last_ = value;
    Enqueue(value);
}

void UaMonitoredItem::Lose(quint32 status, UaDateTime now)
{
    if (gone_)
        return;
    UaDataValue lost;
    lost.status = status;
    lost.sourceTimestamp = now;
    lost.serverTimestamp = now;
    // A disabled item queues nothing but is still marked gone, so later samples are dropped either
    // way.
    if (mode_ != UaMonitoringMode::Disabled)
        Enqueue(std::move(lost));
    gone_ = true;
}

void UaMonitoredItem::TakeNotifications(std::vector<UaItemNotification>& out, size_t limit,
                                        UaDateTime publishTime)
{
    while (Queued() > 0 && out.size() < limit) {
        UaDataValue value = std::move(queue_[head_]);
        DropOldest();
        if (!WantsSourceTimestamp(timestamps_))
            value.sourceTimestamp.reset();
        if (!WantsServerTimestamp(timestamps_))
            value.serverTimestamp.reset();
        else if (!value.serverTimestamp)
            value.serverTimestamp = publishTime;
        out.push_back({settings_.clientHandle, std::move(value)});
    }
}

bool UaMonitoredItem::Differs(const UaDataValue& value) const
{
    if (!last_)
        return true;
    // A change of status is always reported, whatever the trigger.
    if (value.status != last_->status)
        return true;
    switch (settings_.trigger) {
    case UaDataChangeTrigger::Status:
        return false;
    case UaDataChangeTrigger::StatusValue:
        return !(value.value == last_->value);
    case UaDataChangeTrigger::StatusValueTimestamp:
        return !(value.value == last_->value) || value.sourceTimestamp != last_->sourceTimestamp;
    }
    return true;
}

void UaMonitoredItem::Enqueue(UaDataValue value)
{
    if (Queued() >= settings_.queueSize) {
        // A full queue drops its oldest value, or with discardOldest false its newest, to make
        // room for this one.
        if (settings_.discardOldest)
            DropOldest();
        else
            queue_.pop_back();
    }
    // The room before head_ is taken back before the vector would grow.
    if (head_ > 0 && queue_.size() == queue_.capacity()) {
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    queue_.push_back(std::move(value));
}

void UaMonitoredItem::DropOldest()
{
    // When the last value is taken, the vector is emptied, so head_ returns to 0 without copying
    // anything.
    if (++head_ == queue_.size())
        ClearQueue();
}

void UaMonitoredItem::ClearQueue()
{
    queue_.clear();
    head_ = 0;
}
