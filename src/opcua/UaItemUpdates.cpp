/*
 * Feeds monitored items with an item server's values, sharing one Feed per item handle among every
 * monitored item of that handle. Attach makes the feed on first use, and Start asks the item
 * server to push changes. A feed the server refuses, or whose push request fails, goes into
 * polled_, where Poll samples each item when its time has come and NextPoll tells when that is.
 * Revalidate and Detach end pushes through Stop, which moves the feed into polled_; Detach drops
 * the feed with its last item, and the destructor stops every push still running.
 */
#include "UaItemUpdates.h"

#include "OpcError.h"
#include "UaItemValues.h"
#include "UaStatusCodes.h"

#include <algorithm>

namespace {

// Builds the sample for a value read or pushed: a nonzero status from the quality word is stored,
// while a zero one leaves result.status as default-made; no server timestamp is set here.
UaDataValue ItemValue(const OpcValue& value, quint16 quality, UaDateTime sourceTime)
{
    UaDataValue result;
    result.value = ToUaVariant(value);
    if (const quint32 status = StatusFromQuality(quality))
        result.status = status;
    result.sourceTimestamp = sourceTime;
    return result;
}

} // namespace

UaItemUpdates::UaItemUpdates(TOpcItemServer& items) : items_(items)
{}

UaItemUpdates::~UaItemUpdates()
{
    for (auto& [handle, feed] : feeds_)
        Stop(*feed);
}

void UaItemUpdates::Attach(UaMonitoredItem& item, SystemTimePoint now)
{
    // operator[] makes an empty pointer for a new handle, so only the first monitored item of an
    // item creates and starts its feed.
    std::shared_ptr<Feed>& feed = feeds_[item.Handle()];
    if (!feed) {
        feed = std::make_shared<Feed>();
        feed->handle = item.Handle();
        feed->itemId = item.ItemId();
        Start(feed);
    }
    feed->items.push_back(&item);
    item.nextSample = now + item.Settings().samplingInterval;
    SampleNow(item, now);
}

void UaItemUpdates::Detach(UaMonitoredItem& item)
{
    const auto found = feeds_.find(item.Handle());
    if (found == feeds_.end())
        return;
    Feed& feed = *found->second;
    std::erase(feed.items, &item);
    if (feed.items.empty()) {
        // Stop can insert the feed into polled_, so it is erased from there only afterwards, and
        // before feeds_ frees it, since polled_ holds bare pointers.
        Stop(feed);
        polled_.erase(&feed);
        feeds_.erase(found);
    }
}

void UaItemUpdates::SampleNow(UaMonitoredItem& item, SystemTimePoint now)
{
    if (item.IsGone())
        return;
    const UaDateTime time = ToUaDateTime(now);
    try {
        quint16 quality = 0;
        const OpcValue value = items_.GetItemValue(item.Handle(), quality);
        UaDataValue sample = ItemValue(value, quality, time);
        sample.serverTimestamp = time;
        item.Sample(sample);
    } catch (const OpcError& error) {
        // An unknown handle means the item is gone: the monitored item reports BadNodeIdUnknown
        // once and takes no more samples.
        if (error.Code() == OpcResult::InvalidHandle) {
            item.Lose(UaStatus::BadNodeIdUnknown, time);
            return;
        }
        // Any other failure becomes a sample without a value, carrying the status mapped from the
        // item server's code; for example, Overflow becomes BadOutOfRange.
        UaDataValue failed;
        failed.status = StatusFromOpcResult(error.Code());
        failed.sourceTimestamp = time;
        failed.serverTimestamp = time;
        item.Sample(failed);
    }
}

void UaItemUpdates::Poll(SystemTimePoint now)
{
    for (Feed* feed : polled_) {
        for (UaMonitoredItem* item : feed->items) {
            if (!item->SampleDue(now))
                continue;
            SampleNow(*item, now);
            // Schedules the next sample one interval on, or one interval from now when the timer
            // came late.
            item->Sampled(now);
        }
    }
}

std::optional<SystemTimePoint> UaItemUpdates::NextPoll() const
{
    std::optional<SystemTimePoint> next;
    for (const Feed* feed : polled_) {
        for (const UaMonitoredItem* item : feed->items) {
            // Gone items are never sampled again, so they do not hold the timer; nothing is
            // returned when no live polled item remains.
            if (!item->IsGone() && (!next || item->nextSample < *next))
                next = item->nextSample;
        }
    }
    return next;
}

void UaItemUpdates::Revalidate(SystemTimePoint now)
{
    for (auto& [handle, feed] : feeds_) {
        bool found = false;
        try {
            OpcItemProperties properties;
            // The item counts as still there only when its id leads to the same handle; a lookup
            // that throws counts as gone.
            found = items_.LookupItem(feed->itemId, properties) == feed->handle;
        } catch (const std::exception&) {
        }
        if (found)
            continue;
        // The feed stays in feeds_ until its monitored items are detached; Stop makes it polled,
        // and its gone items are then skipped.
        Stop(*feed);
        for (UaMonitoredItem* item : feed->items)
            item->Lose(UaStatus::BadNodeIdUnknown, ToUaDateTime(now));
    }
}

void UaItemUpdates::Start(const std::shared_ptr<Feed>& feed)
{
    const std::weak_ptr<Feed> target = feed;
    const OpcItemChangeCallback onChange = [target](const OpcValue& value, quint16 quality,
                                                    quint64 fileTime) {
        // The weak reference finds nothing once Detach has freed the feed, and pushed is false
        // once Stop has run, so late callbacks do nothing.
        const std::shared_ptr<Feed> live = target.lock();
        if (!live || !live->pushed)
            return;
        // A FILETIME counts the same 100 ns ticks from the same day as a UA DateTime.
        const UaDataValue sample = ItemValue(value, quality, static_cast<UaDateTime>(fileTime));
        for (UaMonitoredItem* item : live->items)
            item->Sample(sample);
    };
    try {
        feed->pushed = items_.StartItemUpdates(feed->handle, onChange);
    } catch (const std::exception&) {
        feed->pushed = false; // polled, where the failure shows as the item's status
    }
    // A feed the item server will not push is polled at each monitored item's own sampling
    // interval.
    if (!feed->pushed)
        polled_.insert(feed.get());
}

void UaItemUpdates::Stop(Feed& feed)
{
    if (!feed.pushed)
        return;
    // Cleared before StopItemUpdates, so changes that still arrive are ignored even when stopping
    // throws; the feed is polled from then on.
    feed.pushed = false;
    polled_.insert(&feed);
    try {
        items_.StopItemUpdates(feed.handle);
    } catch (const std::exception&) {
    }
}
