#pragma once

#include "UaLimits.h"
#include "UaMonitoredItem.h"

#include <QByteArray>
#include <deque>
#include <map>
#include <memory>

struct UaSession;

struct UaSubscriptionSettings {
    std::chrono::milliseconds publishingInterval{0};
    quint32 lifetimeCount = 0;
    quint32 maxKeepAliveCount = 0;
    quint32 maxNotificationsPerPublish = 0;
    quint8 priority = 0;
};

// An interval a client asked for, in milliseconds, brought between least and most.
std::chrono::milliseconds ReviseInterval(double requestedMs, std::chrono::milliseconds least,
                                         std::chrono::milliseconds most);

// The settings a client asked for, brought inside the server's limits.
UaSubscriptionSettings ReviseSubscriptionSettings(double publishingIntervalMs,
                                                  quint32 lifetimeCount, quint32 maxKeepAliveCount,
                                                  quint32 maxNotificationsPerPublish,
                                                  quint8 priority, const UaLimits& limits);

// One subscription's publishing cycle. At every publishing interval:
//
//   notifications ready, or a keep-alive due --Publish queued--> message sent
//                                            --none queued-----> late, until one comes
//   nothing for the keep-alive count of cycles  -> keep-alive with the next sequence number
//   no Publish for the lifetime count of cycles -> expired
//
// Sent messages stay for Republish until acknowledged, within a bounded queue.
class UaSubscription {
public:
    UaSubscription(quint32 id, UaSession& session, const UaSubscriptionSettings& settings,
                   bool publishingEnabled, SystemTimePoint now, const UaLimits& limits);

    quint32 Id() const { return id_; }
    UaSession& Session() const { return session_; }
    const UaSubscriptionSettings& Settings() const { return settings_; }

    void Modify(const UaSubscriptionSettings& settings, SystemTimePoint now);
    void SetPublishingEnabled(bool enabled) { publishingEnabled_ = enabled; }

    // Monitored items
    quint32 NextItemId() { return nextItemId_++; }
    size_t ItemCount() const { return items_.size(); }
    // Oldest first.
    std::vector<quint32> ItemIds() const;
    UaMonitoredItem* FindItem(quint32 id);
    UaMonitoredItem& AddItem(std::unique_ptr<UaMonitoredItem> item);
    std::unique_ptr<UaMonitoredItem> TakeItem(quint32 id);

    // Publishing
    enum class Cycle { Idle, Publish, Expired };
    SystemTimePoint NextCycle() const { return nextCycle_; }
    // A clock set back does not hold the cycle back by as much.
    void FollowClock(SystemTimePoint now);
    // Runs the cycle that was due at NextCycle. Publish: send a message now
    // with one of the session's queued Publish requests.
    Cycle RunCycle(bool publishRequestQueued);
    // True while a message waits for the next Publish request.
    bool IsLate() const { return late_; }

    struct Message {
        QByteArray notificationMessage; // encoded, with sequence number and publish time
        bool moreNotifications = false;
    };
    // The notifications that are ready, or a keep-alive when there are none.
    Message TakeMessage(UaDateTime publishTime);
    std::vector<quint32> AvailableSequenceNumbers() const;
    // Good, or BadSequenceNumberUnknown.
    quint32 Acknowledge(quint32 sequenceNumber);
    // The sent message with that number, if still kept.
    std::optional<QByteArray> Republish(quint32 sequenceNumber) const;

private:
    bool NotificationsReady() const;

    const quint32 id_;
    UaSession& session_;
    const UaLimits& limits_;
    UaSubscriptionSettings settings_;
    bool publishingEnabled_;
    std::map<quint32, std::unique_ptr<UaMonitoredItem>> items_;
    quint32 nextItemId_ = 1;

    SystemTimePoint nextCycle_;
    quint32 keepAliveCounter_ = 0;
    quint32 lifetimeCounter_ = 0;
    bool messageSent_ = false;
    bool late_ = false;
    quint32 nextSequenceNumber_ = 1;
    std::deque<std::pair<quint32, QByteArray>> retransmission_;
    // The notifications of the message being made (empty between messages).
    std::vector<UaItemNotification> taken_;
};
