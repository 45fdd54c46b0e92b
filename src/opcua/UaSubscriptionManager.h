#pragma once

#include "UaItemUpdates.h"
#include "UaNodeSampling.h"
#include "UaResponseSink.h"
#include "UaSession.h"
#include "UaSubscription.h"

#include <functional>

// The subscriptions of all sessions, their monitored items and the Publish
// requests that wait for them. A subscription is a group of the item
// server, a monitored item an item. A subscription that outlives its
// lifetime without a Publish request (a client gone for good) is a failed
// callback: the session is handed back to be closed.
class UaSubscriptionManager {
public:
    using SinkLookup = std::function<UaResponseSink*(quint32 channelId)>;

    // readNode: reads the attributes that are not items' values.
    UaSubscriptionManager(TOpcItemServer& items, const UaLimits& limits, SinkLookup sinks,
                          UaNodeSampling::Reader readNode);
    ~UaSubscriptionManager();

    UaSubscriptionManager(const UaSubscriptionManager&) = delete;
    UaSubscriptionManager& operator=(const UaSubscriptionManager&) = delete;

    // Nothing when the session holds as many as it may.
    UaSubscription* Create(UaSession& session, const UaSubscriptionSettings& settings,
                           bool publishingEnabled, SystemTimePoint now);
    // Only the session's own subscriptions are found.
    UaSubscription* Find(const UaSession& session, quint32 id);
    void Delete(UaSubscription& subscription);

    void AddItem(UaSubscription& subscription, std::unique_ptr<UaMonitoredItem> item,
                 SystemTimePoint now);
    // False for an id the subscription does not have.
    bool DeleteItem(UaSubscription& subscription, quint32 itemId);
    void SetMonitoringMode(UaMonitoredItem& item, UaMonitoringMode mode, SystemTimePoint now);

    // Queues the request and answers at once what is late.
    void Publish(UaSession& session, UaPublishRequest request, SystemTimePoint now);
    bool HasSubscriptions(const UaSession& session) const;

    // Samples and publishes what is due.
    void ProcessTimers(SystemTimePoint now);
    std::optional<SystemTimePoint> NextDeadline() const;
    // The channel is gone: the Publish requests that came on it are dropped.
    void ChannelClosed(quint32 channelId);
    // Sessions whose callbacks failed since the last call, to be closed.
    std::vector<UaSession*> TakeFailedSessions();
    // The session was activated on another channel: Publish requests left on
    // the old one are refused there, so that its end does not count as a
    // failed delivery.
    void SessionMoved(UaSession& session);
    // The session closes: its subscriptions go, its Publish requests are answered.
    void SessionEnding(UaSession& session);
    // The item server's items changed.
    void Revalidate(SystemTimePoint now) { updates_.Revalidate(now); }

private:
    OpcGroup GroupOf(const UaSubscription& subscription) const;
    OpcGroupItem GroupItemOf(const UaSubscription& subscription, const UaMonitoredItem& item) const;
    void Send(UaSubscription& subscription, SystemTimePoint now);
    void ServeLate(UaSession& session, SystemTimePoint now);
    void Fail(UaSubscription& subscription);
    bool HasFailed(const UaSession& session) const;
    // Answers every queued Publish request of the session with a fault
    // (timestamp 0 where the time is not known).
    void RefuseQueued(UaSession& session, quint32 status, UaDateTime timestamp);
    void Deliver(quint32 channelId, quint32 requestId, const QByteArray& body,
                 quint32 requestHandle);
    bool Deliverable(quint32 channelId) const { return sinks_(channelId) != nullptr; }

    TOpcItemServer& items_;
    const UaLimits& limits_;
    const SinkLookup sinks_;
    UaItemUpdates updates_;
    UaNodeSampling nodes_;
    std::map<quint32, std::unique_ptr<UaSubscription>> subscriptions_;
    quint32 nextSubscriptionId_ = 1;
    std::vector<UaSession*> failed_;
};
