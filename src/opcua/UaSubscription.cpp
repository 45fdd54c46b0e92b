/*
 * Runs one subscription's timing and messages. ReviseSubscriptionSettings fits a client's request
 * into the server limits. Each RunCycle call advances nextCycle_ by one interval and, given
 * whether a Publish request waits, answers Publish, Idle or Expired from the keep-alive and
 * lifetime counters. TakeMessage then pulls notifications from the monitored items up to the
 * per-message limit, encodes them and keeps the encoding in a bounded retransmission queue.
 * Acknowledge drops those copies by sequence number, and Republish returns them.
 */
#include "UaSubscription.h"

#include "UaBinaryEncoder.h"
#include "UaStatusCodes.h"
#include "UaWellKnownIds.h"

#include <QScopeGuard>
#include <algorithm>
#include <cmath>

namespace {

// Writes the sequence number and publish time, then either an empty notification array (a
// keep-alive) or one extension object holding a data change with a clientHandle and DataValue per
// entry, followed by empty diagnostic infos.
QByteArray EncodeNotificationMessage(quint32 sequenceNumber, UaDateTime publishTime,
                                     const std::vector<UaItemNotification>& notifications)
{
    QByteArray out;
    // The reserve is only an estimate; the encoder grows the array as needed.
    out.reserve(32 + qsizetype(notifications.size()) * 32);
    UaBinaryEncoder encoder(out);
    encoder.WriteUInt32(sequenceNumber);
    encoder.WriteDateTime(publishTime);
    if (notifications.empty()) {
        encoder.WriteArrayLength(0);
        return out;
    }
    encoder.WriteArrayLength(1);
    encoder.WriteNodeId(UaNodeId::Numeric(UaId::DataChangeNotificationEncoding));
    encoder.WriteByte(quint8(UaExtensionObject::Encoding::Binary));
    // The body's length is unknown until the end, so a zero placeholder is written here and
    // patched afterwards. With lengthAt at 20 and out ending at 60, the patch writes 60-20-4 = 36.
    const qsizetype lengthAt = out.size();
    encoder.WriteInt32(0);
    encoder.WriteArrayLength(qsizetype(notifications.size()));
    for (const UaItemNotification& notification : notifications) {
        encoder.WriteUInt32(notification.clientHandle);
        encoder.WriteDataValue(notification.value);
    }
    encoder.WriteArrayLength(0); // diagnostic infos
    encoder.PatchUInt32(lengthAt, quint32(out.size() - lengthAt - 4));
    return out;
}

} // namespace

std::chrono::milliseconds ReviseInterval(double requestedMs, std::chrono::milliseconds least,
                                         std::chrono::milliseconds most)
{
    // NaN, infinities and anything at or below least give least. With least 50 and most 60000, a
    // request of 12.3 gives 50 and 100.2 gives 101, because the value is rounded up.
    if (!std::isfinite(requestedMs) || requestedMs <= double(least.count()))
        return least;
    if (requestedMs >= double(most.count()))
        return most;
    return std::chrono::milliseconds(static_cast<qint64>(std::ceil(requestedMs)));
}

UaSubscriptionSettings ReviseSubscriptionSettings(double publishingIntervalMs,
                                                  quint32 lifetimeCount, quint32 maxKeepAliveCount,
                                                  quint32 maxNotificationsPerPublish,
                                                  quint8 priority, const UaLimits& limits)
{
    UaSubscriptionSettings settings;
    settings.publishingInterval = ReviseInterval(publishingIntervalMs, limits.minPublishingInterval,
                                                 limits.maxPublishingInterval);
    // Zero becomes 1. For the lifetime, the upper bound uses max so clamp's lower bound never
    // exceeds its upper: keep-alive 10 with a limit of 20 gives a range of 30 to 30.
    settings.maxKeepAliveCount =
        std::clamp<quint32>(maxKeepAliveCount, 1, limits.maxKeepAliveCount);
    // The lifetime spans at least three keep-alives, so a client that keeps
    // up with keep-alives never loses its subscription.
    settings.lifetimeCount =
        std::clamp<quint32>(lifetimeCount, 3 * settings.maxKeepAliveCount,
                            std::max(limits.maxLifetimeCount, 3 * settings.maxKeepAliveCount));
    // Zero asks for no client limit, so the server limit applies.
    settings.maxNotificationsPerPublish =
        maxNotificationsPerPublish == 0
            ? limits.maxNotificationsPerPublish
            : std::min(maxNotificationsPerPublish, limits.maxNotificationsPerPublish);
    settings.priority = priority;
    return settings;
}

UaSubscription::UaSubscription(quint32 id, UaSession& session,
                               const UaSubscriptionSettings& settings, bool publishingEnabled,
                               SystemTimePoint now, const UaLimits& limits)
    : id_(id), session_(session), limits_(limits), settings_(settings),
      publishingEnabled_(publishingEnabled), nextCycle_(now + settings.publishingInterval)
{}

void UaSubscription::Modify(const UaSubscriptionSettings& settings, SystemTimePoint now)
{
    settings_ = settings;
    // The next cycle only moves earlier, never later. If it was due in 900 ms and the new interval
    // is 100 ms, it becomes now+100 ms.
    nextCycle_ = std::min(nextCycle_, now + settings_.publishingInterval);
    lifetimeCounter_ = 0;
}

UaMonitoredItem* UaSubscription::FindItem(quint32 id)
{
    const auto found = items_.find(id);
    return found == items_.end() ? nullptr : found->second.get();
}

std::vector<quint32> UaSubscription::ItemIds() const
{
    std::vector<quint32> ids;
    ids.reserve(items_.size());
    for (const auto& [id, item] : items_)
        ids.push_back(id);
    return ids;
}

UaMonitoredItem& UaSubscription::AddItem(std::unique_ptr<UaMonitoredItem> item)
{
    // The reference is taken before the move, because item is empty afterwards.
    UaMonitoredItem& added = *item;
    items_.emplace(item->Id(), std::move(item));
    return added;
}

std::unique_ptr<UaMonitoredItem> UaSubscription::TakeItem(quint32 id)
{
    const auto found = items_.find(id);
    if (found == items_.end())
        return nullptr;
    // The pointer is moved out before erase, so the item outlives its map entry.
    std::unique_ptr<UaMonitoredItem> item = std::move(found->second);
    items_.erase(found);
    return item;
}

void UaSubscription::FollowClock(SystemTimePoint now)
{
    // Pulls a cycle that lies more than one interval ahead back to now plus one interval, so a
    // far-off time does not stall publishing.
    nextCycle_ = std::min(nextCycle_, now + settings_.publishingInterval);
}

UaSubscription::Cycle UaSubscription::RunCycle(bool publishRequestQueued)
{
    // The interval is added to the scheduled time, not to now, so a late call does not shift later
    // cycles.
    nextCycle_ += settings_.publishingInterval;
    // The first cycle answers at once, so that the client learns the subscription works.
    const bool due =
        NotificationsReady() || !messageSent_ || ++keepAliveCounter_ >= settings_.maxKeepAliveCount;
    if (publishRequestQueued) {
        lifetimeCounter_ = 0;
        return due ? Cycle::Publish : Cycle::Idle;
    }
    // Only cycles without a waiting request count toward expiry; late_ remembers that a message
    // was due while none could be sent.
    if (++lifetimeCounter_ >= settings_.lifetimeCount)
        return Cycle::Expired;
    late_ = late_ || due;
    return Cycle::Idle;
}

UaSubscription::Message UaSubscription::TakeMessage(UaDateTime publishTime)
{
    keepAliveCounter_ = 0;
    lifetimeCounter_ = 0;
    messageSent_ = true;
    late_ = false;

    // One pass over the items takes the notifications and finds whether some
    // are left for the next message.
    const auto emptied = qScopeGuard([this] { taken_.clear(); }); // keeps its room
    bool more = false;
    if (publishingEnabled_) {
        const size_t limit = settings_.maxNotificationsPerPublish;
        const UaMonitoredItem* lastTaken = nullptr;
        for (auto& [id, item] : items_) {
            if (!item->HasNotifications())
                continue;
            // The limit is checked before taking, so more is set only when another item still
            // holds notifications.
            if (taken_.size() >= limit) {
                more = true;
                break;
            }
            item->TakeNotifications(taken_, limit, publishTime);
            lastTaken = item.get();
        }
        // The last item read may still hold notifications the limit left behind; if so, more is
        // set.
        more = more || (lastTaken && lastTaken->HasNotifications());
    }
    if (taken_.empty()) // a keep-alive: the number the next message will carry
        return {EncodeNotificationMessage(nextSequenceNumber_, publishTime, {}), false};

    const quint32 sequenceNumber = nextSequenceNumber_++;
    if (nextSequenceNumber_ == 0) // numbers wrap to 1
        nextSequenceNumber_ = 1;
    Message message{EncodeNotificationMessage(sequenceNumber, publishTime, taken_), more};
    // Only numbered messages are kept. With maxRetransmissionQueue 2, the third message pushes out
    // the first.
    retransmission_.emplace_back(sequenceNumber, message.notificationMessage);
    if (retransmission_.size() > size_t(limits_.maxRetransmissionQueue))
        retransmission_.pop_front();
    // More is left: the next Publish request takes it at once.
    late_ = message.moreNotifications;
    return message;
}

std::vector<quint32> UaSubscription::AvailableSequenceNumbers() const
{
    std::vector<quint32> numbers;
    numbers.reserve(retransmission_.size());
    for (const auto& [number, message] : retransmission_)
        numbers.push_back(number);
    return numbers;
}

quint32 UaSubscription::Acknowledge(quint32 sequenceNumber)
{
    // A linear search over a queue bounded by maxRetransmissionQueue.
    const auto found = std::find_if(retransmission_.begin(), retransmission_.end(),
                                    [&](const auto& kept) { return kept.first == sequenceNumber; });
    if (found == retransmission_.end())
        return UaStatus::BadSequenceNumberUnknown;
    retransmission_.erase(found);
    return UaStatus::Good;
}

// Returns the stored encoding unchanged, including its original publish time.
std::optional<QByteArray> UaSubscription::Republish(quint32 sequenceNumber) const
{
    for (const auto& [number, message] : retransmission_) {
        if (number == sequenceNumber)
            return message;
    }
    return std::nullopt;
}

bool UaSubscription::NotificationsReady() const
{
    // With publishing disabled nothing counts as ready, so RunCycle can only make keep-alives or
    // the first message due.
    if (!publishingEnabled_)
        return false;
    return std::any_of(items_.begin(), items_.end(),
                       [](const auto& entry) { return entry.second->HasNotifications(); });
}
