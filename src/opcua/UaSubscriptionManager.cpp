/*
 * Keeps the subscriptions of all sessions in one map ordered by id. Each subscription is mirrored
 * as a group of the item server, and each monitored item as one of its items. Items are routed
 * either to value updates or to node sampling. ProcessTimers drives the work: it polls both
 * samplers, runs every subscription's due cycles, and pairs each Publish cycle with the session's
 * oldest queued Publish request through Send. Publish queues requests, and ServeLate answers late
 * subscriptions at once. Expiry or a vanished channel puts the session in failed_, which stops all
 * further sending for that session until SessionEnding removes it.
 */
#include "UaSubscriptionManager.h"

#include "UaMessageHeaders.h"
#include "UaStatusCodes.h"
#include "UaWellKnownIds.h"

#include <algorithm>

namespace {

// The item server hears of groups and items; its failures change nothing here.
template <typename Event> void Tell(Event&& event)
{
    // Only exceptions derived from std::exception are swallowed, so a failing notification cannot
    // leave the map half-updated; others still propagate.
    try {
        event();
    } catch (const std::exception&) {
    }
}

} // namespace

UaSubscriptionManager::UaSubscriptionManager(TOpcItemServer& items, const UaLimits& limits,
                                             SinkLookup sinks, UaNodeSampling::Reader readNode)
    : items_(items), limits_(limits), sinks_(std::move(sinks)), updates_(items),
      nodes_(std::move(readNode))
{}

UaSubscriptionManager::~UaSubscriptionManager()
{
    // Delete erases the entry it is given, so taking begin() each time empties the map. Each
    // deletion tells the item server, and the last one for a session refuses that session's queued
    // requests.
    while (!subscriptions_.empty())
        Delete(*subscriptions_.begin()->second);
}

UaSubscription* UaSubscriptionManager::Create(UaSession& session,
                                              const UaSubscriptionSettings& settings,
                                              bool publishingEnabled, SystemTimePoint now)
{
    // Counts linearly by session address across all sessions. For example, with a limit of 10 and
    // 10 owned, the result is nullptr and no id is used up, because the counter only advances
    // after this check.
    const auto owned =
        std::count_if(subscriptions_.begin(), subscriptions_.end(),
                      [&](const auto& entry) { return &entry.second->Session() == &session; });
    if (owned >= limits_.maxSubscriptionsPerSession)
        return nullptr;
    const quint32 id = nextSubscriptionId_++;
    auto subscription =
        std::make_unique<UaSubscription>(id, session, settings, publishingEnabled, now, limits_);
    // The reference is taken before the unique_ptr moves into the map; the object does not move,
    // so the returned pointer stays valid until Delete.
    UaSubscription& created = *subscription;
    subscriptions_.emplace(id, std::move(subscription));
    Tell([&] { items_.GroupAdded(GroupOf(created)); });
    return &created;
}

UaSubscription* UaSubscriptionManager::Find(const UaSession& session, quint32 id)
{
    const auto found = subscriptions_.find(id);
    // Ownership is decided by session address, so another session's id gives nullptr exactly like
    // an unknown one.
    if (found == subscriptions_.end() || &found->second->Session() != &session)
        return nullptr;
    return found->second.get();
}

void UaSubscriptionManager::Delete(UaSubscription& subscription)
{
    // ItemIds returns its own vector, so DeleteItem can remove items during the loop. Items go
    // first, so every ItemRemoved reaches the item server before GroupRemoved.
    for (const quint32 id : subscription.ItemIds())
        DeleteItem(subscription, id);
    // The group and session are read before erase, because erase destroys the subscription and
    // `subscription` would dangle afterwards.
    const OpcGroup group = GroupOf(subscription);
    UaSession& session = subscription.Session();
    subscriptions_.erase(subscription.Id());
    Tell([&] { items_.GroupRemoved(group); });
    // With no subscription left, queued Publish requests can never carry data, so they are
    // answered with a fault carrying timestamp 0.
    if (!HasSubscriptions(session))
        RefuseQueued(session, UaStatus::BadNoSubscription, 0);
}

void UaSubscriptionManager::AddItem(UaSubscription& subscription,
                                    std::unique_ptr<UaMonitoredItem> item, SystemTimePoint now)
{
    UaMonitoredItem& added = subscription.AddItem(std::move(item));
    // Items that are not item-server items are only sampled by nodes_, and the item server is
    // never told of them.
    if (!added.OfItem()) {
        nodes_.Attach(added, now);
        return;
    }
    Tell([&] { items_.ItemAdded(GroupItemOf(subscription, added)); });
    updates_.Attach(added, now);
}

bool UaSubscriptionManager::DeleteItem(UaSubscription& subscription, quint32 itemId)
{
    // TakeItem hands over ownership; the item is destroyed when this function returns, after it
    // has been detached from its sampler.
    const std::unique_ptr<UaMonitoredItem> item = subscription.TakeItem(itemId);
    if (!item)
        return false;
    if (!item->OfItem()) {
        nodes_.Detach(*item);
        return true;
    }
    updates_.Detach(*item);
    Tell([&] { items_.ItemRemoved(GroupItemOf(subscription, *item)); });
    return true;
}

void UaSubscriptionManager::SetMonitoringMode(UaMonitoredItem& item, UaMonitoringMode mode,
                                              SystemTimePoint now)
{
    // Sampling starts at once only on the step out of Disabled. Disabled to Reporting samples now,
    // while Sampling to Reporting only changes the mode.
    const bool enabling =
        item.Mode() == UaMonitoringMode::Disabled && mode != UaMonitoringMode::Disabled;
    item.SetMode(mode);
    if (!enabling)
        return;
    if (item.OfItem())
        updates_.SampleNow(item, now);
    else
        nodes_.SampleNow(item, now);
}

void UaSubscriptionManager::Publish(UaSession& session, UaPublishRequest request,
                                    SystemTimePoint now)
{
    session.publishRequests.push_back(std::move(request));
    // The request is appended before the check, so the newest always stays. With a limit of 3, the
    // fourth request pushes out the first, which is answered with BadTooManyPublishRequests
    // stamped now.
    if (session.publishRequests.size() > size_t(limits_.maxPublishRequestsPerSession)) {
        const UaPublishRequest oldest = std::move(session.publishRequests.front());
        session.publishRequests.pop_front();
        Deliver(oldest.channelId, oldest.requestId,
                EncodeServiceFault(ToUaDateTime(now), oldest.requestHandle,
                                   UaStatus::BadTooManyPublishRequests),
                oldest.requestHandle);
    }
    ServeLate(session, now);
}

bool UaSubscriptionManager::HasSubscriptions(const UaSession& session) const
{
    return std::any_of(subscriptions_.begin(), subscriptions_.end(),
                       [&](const auto& entry) { return &entry.second->Session() == &session; });
}

void UaSubscriptionManager::ProcessTimers(SystemTimePoint now)
{
    // Sampling runs first, so values gathered up to now can go into the messages sent in this
    // pass.
    updates_.Poll(now);
    nodes_.Poll(now);
    for (auto& [id, subscription] : subscriptions_) {
        UaSession& session = subscription->Session();
        subscription->FollowClock(now);
        // Runs every due cycle in turn and relies on RunCycle to move NextCycle forward. The loop
        // stops as soon as the session has failed.
        while (!HasFailed(session) && subscription->NextCycle() <= now) {
            // The queue is checked again on each cycle, because a Send in an earlier cycle of this
            // loop pops a request.
            switch (subscription->RunCycle(!session.publishRequests.empty())) {
            case UaSubscription::Cycle::Idle:
                break;
            case UaSubscription::Cycle::Publish:
                Send(*subscription, now);
                break;
            case UaSubscription::Cycle::Expired:
                Fail(*subscription);
                break;
            }
        }
        // What one message could not hold goes with the next queued requests.
        while (!HasFailed(session) && subscription->IsLate() && !session.publishRequests.empty())
            Send(*subscription, now);
    }
}

std::optional<SystemTimePoint> UaSubscriptionManager::NextDeadline() const
{
    // Returns the earliest of the two poll times and every subscription's next cycle; nothing only
    // when neither sampler polls and no subscription exists.
    std::optional<SystemTimePoint> next = updates_.NextPoll();
    if (const auto nodePoll = nodes_.NextPoll(); nodePoll && (!next || *nodePoll < *next))
        next = nodePoll;
    for (const auto& [id, subscription] : subscriptions_) {
        if (!next || subscription->NextCycle() < *next)
            next = subscription->NextCycle();
    }
    return next;
}

void UaSubscriptionManager::ChannelClosed(quint32 channelId)
{
    // Requests die with their channel; the session and its subscriptions wait
    // for the client to re-activate it on a new one, or for their lifetime to end.
    for (auto& [id, subscription] : subscriptions_)
        std::erase_if(
            subscription->Session().publishRequests,
            [&](const UaPublishRequest& request) { return request.channelId == channelId; });
}

std::vector<UaSession*> UaSubscriptionManager::TakeFailedSessions()
{
    // The list is emptied, so each failure is handed out once.
    return std::exchange(failed_, {});
}

void UaSubscriptionManager::SessionMoved(UaSession& session)
{
    std::deque<UaPublishRequest> kept;
    // Requests on the session's current channel keep their order. The others are answered on their
    // own channel with timestamp 0, and Deliver drops the answer if that channel has no sink.
    for (UaPublishRequest& request : std::exchange(session.publishRequests, {})) {
        if (request.channelId == session.channelId)
            kept.push_back(std::move(request));
        else
            Deliver(
                request.channelId, request.requestId,
                EncodeServiceFault(0, request.requestHandle, UaStatus::BadSecureChannelIdInvalid),
                request.requestHandle);
    }
    session.publishRequests = std::move(kept);
}

void UaSubscriptionManager::SessionEnding(UaSession& session)
{
    // Refusing first answers the requests with BadSessionClosed; the refusal inside Delete then
    // finds an empty queue.
    RefuseQueued(session, UaStatus::BadSessionClosed, 0);
    for (auto it = subscriptions_.begin(); it != subscriptions_.end();) {
        UaSubscription& subscription = *it->second;
        // The iterator is advanced before Delete erases the entry it points to.
        ++it;
        if (&subscription.Session() == &session)
            Delete(subscription);
    }
    // Removal from failed_ keeps TakeFailedSessions from handing out a session that has already
    // ended.
    std::erase(failed_, &session);
}

OpcGroup UaSubscriptionManager::GroupOf(const UaSubscription& subscription) const
{
    // The group's name is the id in decimal, for example "7" for subscription 7.
    return {subscription.Id(), subscription.Session().client.id,
            QString::number(subscription.Id())};
}

OpcGroupItem UaSubscriptionManager::GroupItemOf(const UaSubscription& subscription,
                                                const UaMonitoredItem& item) const
{
    return {subscription.Id(), subscription.Session().client.id, item.ItemId(), item.Handle()};
}

void UaSubscriptionManager::Send(UaSubscription& subscription, SystemTimePoint now)
{
    UaSession& session = subscription.Session();
    // The oldest request is consumed even when its channel is gone.
    const UaPublishRequest request = std::move(session.publishRequests.front());
    session.publishRequests.pop_front();
    // The message is not taken on this path, so the subscription's pending notifications stay with
    // it.
    if (!Deliverable(request.channelId)) {
        Fail(subscription);
        return;
    }
    const UaDateTime timestamp = ToUaDateTime(now);
    const UaSubscription::Message message = subscription.TakeMessage(timestamp);

    QByteArray body;
    body.reserve(64 + message.notificationMessage.size());
    UaBinaryEncoder response(body);
    response.WriteNodeId(UaNodeId::Numeric(UaId::PublishResponse));
    WriteResponseHeader(response, timestamp, request.requestHandle, UaStatus::Good);
    response.WriteUInt32(subscription.Id());
    const std::vector<quint32> available = subscription.AvailableSequenceNumbers();
    response.WriteArrayLength(qsizetype(available.size()));
    for (const quint32 number : available)
        response.WriteUInt32(number);
    response.WriteBoolean(message.moreNotifications);
    // The notification message is already encoded and goes in unchanged, between moreNotifications
    // and the acknowledgement results. The results are the ones this request computed when it
    // arrived.
    body.append(message.notificationMessage);
    response.WriteArrayLength(qsizetype(request.acknowledgementResults.size()));
    for (const quint32 result : request.acknowledgementResults)
        response.WriteStatusCode(result);
    response.WriteArrayLength(0); // diagnostic infos
    Deliver(request.channelId, request.requestId, body, request.requestHandle);
}

void UaSubscriptionManager::ServeLate(UaSession& session, SystemTimePoint now)
{
    // Each pass picks the session's late subscription with the highest priority. Ties go to the
    // lowest id, because the map is ordered and the comparison is strict: with priority 5 on ids 2
    // and 9, id 2 is served first.
    while (!session.publishRequests.empty() && !HasFailed(session)) {
        UaSubscription* latest = nullptr;
        for (auto& [id, subscription] : subscriptions_) {
            if (&subscription->Session() == &session && subscription->IsLate() &&
                (!latest || subscription->Settings().priority > latest->Settings().priority))
                latest = subscription.get();
        }
        if (!latest)
            return;
        Send(*latest, now);
    }
}

void UaSubscriptionManager::Fail(UaSubscription& subscription)
{
    // Only a session's first failure is recorded and reported, as the group of the subscription
    // that failed.
    if (HasFailed(subscription.Session()))
        return;
    failed_.push_back(&subscription.Session());
    Tell([&] { items_.CallbackFailed(GroupOf(subscription)); });
}

bool UaSubscriptionManager::HasFailed(const UaSession& session) const
{
    return std::find(failed_.begin(), failed_.end(), &session) != failed_.end();
}

void UaSubscriptionManager::RefuseQueued(UaSession& session, quint32 status, UaDateTime timestamp)
{
    for (const UaPublishRequest& request : std::exchange(session.publishRequests, {}))
        Deliver(request.channelId, request.requestId,
                EncodeServiceFault(timestamp, request.requestHandle, status),
                request.requestHandle);
}

void UaSubscriptionManager::Deliver(quint32 channelId, quint32 requestId, const QByteArray& body,
                                    quint32 requestHandle)
{
    // Answers for a channel with no sink are dropped silently.
    if (UaResponseSink* sink = sinks_(channelId))
        sink->SendResponse(requestId, body, requestHandle);
}
