/*
 * Tests the OPC UA subscription service through a fixture that drives a client session, a
 * connection and an items object that records events, with a clock the test moves itself. Each
 * test creates subscriptions and monitored items by calling services. It then moves the clock with
 * Advance so the server's timers sample items and run publishing cycles, and decodes the replies
 * left on the connection. A Publish request either waits on the server until a cycle has something
 * to send, or is answered at once when a message is already due; PublishNow and PublishAfter cover
 * these two cases. The events recorded by items (groups and items added or removed, feeds started
 * or stopped, connects and disconnects) show what the item server was told.
 */
#include "QtPrinters.h"
#include "UaServerFixture.h"
#include "UaStatusCodes.h"

#include <map>

namespace {

using namespace std::chrono_literals;
using Publish = UaTestClient::PublishResult;
using ItemToMonitor = UaTestClient::ItemToMonitor;

// The item watched in most tests; only tests that call EnablePushing for it get changes pushed,
// otherwise the server reads it by sampling.
const QString PathId = QStringLiteral("Задача 1.Path");

// Sets only node, client handle and sampling interval; every other field keeps ItemToMonitor's
// defaults, which tests override field by field where they need to.
ItemToMonitor Watch(const UaNodeId& node, quint32 clientHandle, double samplingInterval = 0)
{
    ItemToMonitor item;
    item.node = node;
    item.clientHandle = clientHandle;
    item.samplingInterval = samplingInterval;
    return item;
}
// A second item; no test enables pushing for it, so in these tests it is always sampled.
const QString ExecuteId = QStringLiteral("Задача 1.Execute");

// A session with a subscription whose cycles run when the test moves the clock.
class UaSubscriptionTest : public UaServerFixture {
protected:
    // Test bodies send services right away, so they rely on Connect leaving the client with a
    // usable session.
    void SetUp() override { Connect(); }

    // Moves the clock and lets the server sample and publish what is due.
    std::vector<Reply> Advance(std::chrono::milliseconds step)
    {
        // The clock must move before ProcessTimers, since the server only runs cycles and samples
        // whose deadline has been reached; one call handles the whole step at once.
        now += step;
        server->ProcessTimers(now);
        // Decodes every reply the timers produced during the step; an empty vector means nothing
        // was sent.
        return client.Receive(connection->TakeBytesToSend());
    }

    // The defaults are 100 ms cycles, a lifetime of 30 cycles and a keep-alive after 10 idle
    // cycles, values the revision rules leave unchanged.
    quint32 Subscribe(double intervalMs = 100, quint32 lifetime = 30, quint32 keepAlive = 10)
    {
        const Reply reply = Call(client.CreateSubscription(intervalMs, lifetime, keepAlive));
        EXPECT_EQ(UaTestClient::ResultOf(reply), UaStatus::Good);
        // The id is the first UInt32 of the payload; the revised interval and counts that follow
        // it are ignored here.
        return UaTestClient::Payload(reply).ReadUInt32();
    }

    std::vector<UaTestClient::CreatedItem> Monitor(quint32 subscription,
                                                   const std::vector<ItemToMonitor>& monitored)
    {
        // Returns one result per requested item, in request order, each with its own status.
        return UaTestClient::CreatedItemsOf(
            Call(client.CreateMonitoredItems(subscription, monitored)));
    }

    quint32 MonitorOne(quint32 subscription, const QString& itemId, quint32 clientHandle = 1)
    {
        // Expects exactly one Good result; at(0) throws if the server returned none, which ends
        // the test instead of reading past the vector.
        const auto created = Monitor(subscription, {Watch(Item(itemId), clientHandle)});
        EXPECT_EQ(created.size(), 1u);
        EXPECT_EQ(created.at(0).status, UaStatus::Good);
        return created.at(0).id;
    }

    // A Publish that must be answered at once.
    Publish PublishNow(const std::vector<std::pair<quint32, quint32>>& acknowledgements = {})
    {
        // Used where a notification or keep-alive is already waiting for a request;
        // acknowledgements are pairs of subscription id and sequence number.
        return UaTestClient::PublishResultOf(Call(client.Publish(acknowledgements)));
    }

    // Sends a Publish that waits, then moves the clock by one cycle for its answer.
    Publish PublishAfter(std::chrono::milliseconds step)
    {
        // An empty immediate reply means the server queued the request; the step must then produce
        // exactly one reply. A default Publish is returned when none came, so callers that read
        // its fields still run.
        EXPECT_TRUE(Exchange(client.Publish()).empty());
        const std::vector<Reply> replies = Advance(step);
        EXPECT_EQ(replies.size(), 1u);
        return replies.empty() ? Publish{} : UaTestClient::PublishResultOf(replies.front());
    }

    // Flattens one message into its values in the server's order, dropping handles, statuses and
    // timestamps.
    static std::vector<UaVariant> Values(const Publish& publish)
    {
        std::vector<UaVariant> values;
        for (const auto& notification : publish.message.notifications)
            values.push_back(notification.value.value);
        return values;
    }

    // A String scalar, for comparing a text item's value with UaVariant's ==.
    static UaVariant Text(const QString& text) { return UaVariant::Scalar(UaType::String, text); }

    // True if the items object recorded this exact event since its list was last cleared.
    bool Saw(const QString& event) const { return items.events.contains(event); }
};

} // namespace

TEST_F(UaSubscriptionTest, IntervalsAndCountsAreRevisedIntoTheServersLimits)
{
    struct Case {
        double requestedInterval;
        quint32 lifetime;
        quint32 keepAlive;
        double interval;
        quint32 revisedLifetime;
        quint32 revisedKeepAlive;
    };
    // Each row is request then expected result. Intervals that are zero, negative or below 20 ms
    // become 20, 250.5 becomes 251, and 1e12 is capped at 3600000. The keep-alive count is at
    // least 1, and the lifetime is raised to three keep-alive periods: lifetime 10 with keep-alive
    // 5 becomes 15, and 0 with 0 becomes 3 with 1.
    const Case cases[] = {
        {0, 0, 0, 20, 3, 1},      {5, 10, 5, 20, 15, 5},
        {20, 30, 10, 20, 30, 10}, {250.5, 100, 10, 251, 100, 10},
        {-1, 1, 1, 20, 3, 1},     {1e12, 30, 10, 3600000, 30, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requestedInterval);
        const Reply revisedReply =
            Call(client.CreateSubscription(c.requestedInterval, c.lifetime, c.keepAlive));
        UaBinaryDecoder revised = UaTestClient::Payload(revisedReply);
        // Skips the new subscription id; the revised interval, lifetime and keep-alive count
        // follow in that order.
        revised.ReadUInt32();
        EXPECT_EQ(revised.ReadDouble(), c.interval);
        EXPECT_EQ(revised.ReadUInt32(), c.revisedLifetime);
        EXPECT_EQ(revised.ReadUInt32(), c.revisedKeepAlive);
    }

    const quint32 subscription = Subscribe();
    // Modification applies the same rules: 10 ms becomes 20, and a lifetime of 2 becomes 3 × 4 =
    // 12 for the keep-alive count of 4. Its response has no id in front.
    const Reply modifiedReply = Call(client.ModifySubscription(subscription, 10, 2, 4));
    UaBinaryDecoder modified = UaTestClient::Payload(modifiedReply);
    EXPECT_EQ(modified.ReadDouble(), 20.0);
    EXPECT_EQ(modified.ReadUInt32(), 12u);
    EXPECT_EQ(modified.ReadUInt32(), 4u);
    // An unknown id fails the whole call instead of being revised.
    EXPECT_EQ(UaTestClient::ResultOf(Call(client.ModifySubscription(999, 10, 2, 4))),
              UaStatus::BadSubscriptionIdInvalid);
}

TEST_F(UaSubscriptionTest, TheFirstCycleAnswersAWaitingPublishWithTheInitialValue)
{
    const quint32 subscription = Subscribe(100);
    MonitorOne(subscription, PathId, 7);
    // The request waits because nothing is due yet. At 99 ms into the 100 ms cycle there is still
    // no reply; the reply comes exactly at the deadline.
    EXPECT_TRUE(Exchange(client.Publish()).empty());
    EXPECT_TRUE(Advance(99ms).empty());
    const std::vector<Reply> replies = Advance(1ms);
    ASSERT_EQ(replies.size(), 1u);
    const Publish publish = UaTestClient::PublishResultOf(replies.front());
    EXPECT_EQ(publish.subscriptionId, subscription);
    EXPECT_EQ(publish.message.sequenceNumber, 1u);
    // The message stays available for Republish until it is acknowledged, so its own number is
    // listed.
    EXPECT_EQ(publish.availableSequenceNumbers, std::vector<quint32>{1});
    ASSERT_EQ(publish.message.notifications.size(), 1u);
    EXPECT_EQ(publish.message.notifications[0].clientHandle, 7u);
    const UaDataValue& value = publish.message.notifications[0].value;
    EXPECT_TRUE(value.value == Text(QStringLiteral("C:/отчет.fr3")));
    // The first value is read when the item is added, and stamped with the server's time.
    const UaDateTime added = ToUaDateTime(now - 100ms);
    EXPECT_EQ(value.sourceTimestamp, added);
    EXPECT_EQ(value.serverTimestamp, added);
    // The message itself is stamped with the time of the cycle, 100 ms later than the value.
    EXPECT_EQ(publish.message.publishTime, ToUaDateTime(now));
}

TEST_F(UaSubscriptionTest, KeepAlivesCarryTheNextSequenceNumberAfterTheKeepAliveCount)
{
    // With pushing, the value changes only when the test calls Change, so the cycles below have
    // nothing new to report.
    items.EnablePushing(PathId);
    const quint32 subscription = Subscribe(100, 30, 3);
    MonitorOne(subscription, PathId);
    EXPECT_EQ(PublishAfter(100ms).message.sequenceNumber, 1u); // the initial value

    // Acknowledges message 1, so the keep-alive below lists no available numbers and reports Good
    // for that acknowledgement.
    EXPECT_TRUE(Exchange(client.Publish({{subscription, 1}})).empty());
    // Two idle cycles pass with no reply; with a keep-alive count of 3, the third idle cycle
    // answers the waiting request.
    EXPECT_TRUE(Advance(100ms).empty());
    EXPECT_TRUE(Advance(100ms).empty());
    const std::vector<Reply> keepAlive = Advance(100ms);
    ASSERT_EQ(keepAlive.size(), 1u);
    const Publish idle = UaTestClient::PublishResultOf(keepAlive.front());
    EXPECT_TRUE(idle.message.notifications.empty());
    // The keep-alive carries the next number, 2, without using it up: the next data message is
    // also numbered 2.
    EXPECT_EQ(idle.message.sequenceNumber, 2u);
    EXPECT_TRUE(idle.availableSequenceNumbers.empty());
    EXPECT_EQ(idle.acknowledgementResults, std::vector<quint32>{UaStatus::Good});

    items.Change(items.HandleOf(PathId), OpcValue(QStringLiteral("D:/1.fr3")));
    const Publish changed = PublishAfter(100ms);
    EXPECT_EQ(changed.message.sequenceNumber, 2u);
    EXPECT_EQ(Values(changed), std::vector<UaVariant>{Text(QStringLiteral("D:/1.fr3"))});
}

TEST_F(UaSubscriptionTest, ALatePublishIsAnsweredAtOnce)
{
    items.EnablePushing(PathId);
    const quint32 subscription = Subscribe(100);
    MonitorOne(subscription, PathId);
    EXPECT_TRUE(Advance(100ms).empty()); // nothing to answer with: the subscription is late
    // The initial value was held back for a request, so this request is answered without waiting
    // for a cycle.
    const Publish initial = PublishNow();
    EXPECT_EQ(initial.message.notifications.size(), 1u);

    // Changes between cycles wait for the cycle, then for a request.
    items.Change(items.HandleOf(PathId), OpcValue(QStringLiteral("D:/2.fr3")));
    EXPECT_TRUE(Exchange(client.Publish({{subscription, 1}})).empty());
    const std::vector<Reply> replies = Advance(100ms);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(Values(UaTestClient::PublishResultOf(replies.front())),
              std::vector<UaVariant>{Text(QStringLiteral("D:/2.fr3"))});
}

TEST_F(UaSubscriptionTest, ASubscriptionWithoutPublishRequestsExpiresAndEndsTheClient)
{
    // The lifetime is 5 cycles of 100 ms, so with no Publish request ever sent the subscription
    // expires 500 ms after it was created.
    const quint32 subscription = Subscribe(100, 5, 1);
    MonitorOne(subscription, PathId);
    // Clears the creation events so the list checked below holds only what expiry causes.
    items.events.clear();
    // One 400 ms step covers four cycles, one short of the lifetime.
    EXPECT_TRUE(Advance(400ms).empty());
    EXPECT_FALSE(Saw(QStringLiteral("callback failed 1 %1").arg(subscription)));
    Advance(100ms);
    // On expiry the item server sees the failed callback, the item removal, the group removal and
    // then the client's disconnect, in this order.
    EXPECT_EQ(items.events,
              QStringList({QStringLiteral("callback failed 1 %1").arg(subscription),
                           QStringLiteral("item removed 1 %1 %2").arg(subscription).arg(PathId),
                           QStringLiteral("group removed 1 %1").arg(subscription),
                           QStringLiteral("disconnected 1 test")}));
    // After expiry the session itself is gone, so later requests fail on the session.
    EXPECT_EQ(UaTestClient::ResultOf(Call(client.Publish())), UaStatus::BadSessionIdInvalid);
}

TEST_F(UaSubscriptionTest, PublishRequestsKeepTheSubscriptionAlive)
{
    Subscribe(100, 5, 1);
    // A request every 4 cycles (400 ms) stays inside the 5-cycle lifetime, so 20 cycles pass
    // without expiry.
    for (int cycle = 0; cycle < 20; ++cycle) {
        if (cycle % 4 == 0)
            Exchange(client.Publish());
        Advance(100ms);
    }
    EXPECT_FALSE(Saw(QStringLiteral("disconnected 1 test")));
}

TEST_F(UaSubscriptionTest, TheOldestOfTooManyPublishRequestsFails)
{
    // A keep-alive count of 100 and a lifetime of 300 keep keep-alives and expiry out of the loop
    // below.
    Subscribe(100, 300, 100);
    Advance(100ms); // the first cycle's keep-alive waits
    // The keep-alive takes sequence number 1, because no data message exists yet.
    EXPECT_EQ(PublishNow().message.sequenceNumber, 1u);
    // Read before any request is sent, so it is the id of the first request queued by the loop.
    const quint32 oldestRequestId = client.nextRequestId;
    // Fills the session's queue to its limit; each of these requests waits.
    for (int i = 0; i < limits.maxPublishRequestsPerSession; ++i)
        EXPECT_TRUE(Exchange(client.Publish()).empty());
    // One more request goes over the limit: the oldest waiting request is answered with the error,
    // not the new one.
    const std::vector<Reply> replies = Exchange(client.Publish());
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].requestId, oldestRequestId);
    EXPECT_EQ(UaTestClient::ResultOf(replies[0]), UaStatus::BadTooManyPublishRequests);
}

TEST_F(UaSubscriptionTest, RepublishResendsWhatIsNotAcknowledged)
{
    // A keep-alive count of 1 makes a keep-alive due after every idle cycle.
    const quint32 subscription = Subscribe(100, 30, 1);
    MonitorOne(subscription, PathId, 3);
    const Publish first = PublishAfter(100ms);
    ASSERT_EQ(first.message.sequenceNumber, 1u);

    // Republish returns the stored message with the same number, time and value, because it is not
    // yet acknowledged.
    const UaTestClient::NotificationMessage again =
        UaTestClient::RepublishResultOf(Call(client.Republish(subscription, 1)));
    EXPECT_EQ(again.sequenceNumber, 1u);
    EXPECT_EQ(again.publishTime, first.message.publishTime);
    ASSERT_EQ(again.notifications.size(), 1u);
    EXPECT_TRUE(again.notifications[0].value == first.message.notifications[0].value);

    // Number 2 was never sent; a wrong subscription id gets its own status, separate from an
    // unknown number.
    EXPECT_EQ(UaTestClient::ResultOf(Call(client.Republish(subscription, 2))),
              UaStatus::BadMessageNotAvailable);
    EXPECT_EQ(UaTestClient::ResultOf(Call(client.Republish(subscription + 1, 1))),
              UaStatus::BadSubscriptionIdInvalid);

    Advance(100ms); // a keep-alive is due: the next Publish takes it and acknowledges 1
    // Each acknowledgement gets its own result, in request order: a known number is Good, an
    // unknown number on a valid subscription is BadSequenceNumberUnknown, and any number on an
    // unknown subscription is BadSubscriptionIdInvalid.
    const Publish acknowledged = PublishNow({{subscription, 1}, {subscription, 9}, {77, 1}});
    EXPECT_EQ(acknowledged.acknowledgementResults,
              std::vector<quint32>({UaStatus::Good, UaStatus::BadSequenceNumberUnknown,
                                    UaStatus::BadSubscriptionIdInvalid}));
    // Acknowledged messages are dropped, so they can no longer be republished.
    EXPECT_EQ(UaTestClient::ResultOf(Call(client.Republish(subscription, 1))),
              UaStatus::BadMessageNotAvailable);
}

TEST_F(UaSubscriptionTest, AMessageHoldsNoMoreNotificationsThanAskedAndTheRestFollows)
{
    // The fourth argument caps a message at 2 notifications.
    const Reply reply = Call(client.CreateSubscription(100, 30, 10, 2));
    const quint32 subscription = UaTestClient::Payload(reply).ReadUInt32();
    Monitor(subscription, {Watch(Item(PathId), 1), Watch(Item(ExecuteId), 2),
                           Watch(Item(QStringLiteral("A.B.Execute")), 3)});
    // Two requests wait, so the three initial values can leave in one cycle as two messages.
    Exchange(client.Publish());
    Exchange(client.Publish());
    const std::vector<Reply> replies = Advance(100ms);
    ASSERT_EQ(replies.size(), 2u);
    const Publish first = UaTestClient::PublishResultOf(replies[0]);
    const Publish second = UaTestClient::PublishResultOf(replies[1]);
    EXPECT_EQ(first.message.notifications.size(), 2u);
    // moreNotifications marks a message that could not hold everything that was due; the rest
    // follows in message 2.
    EXPECT_TRUE(first.moreNotifications);
    EXPECT_EQ(second.message.notifications.size(), 1u);
    EXPECT_FALSE(second.moreNotifications);
    EXPECT_EQ(second.message.sequenceNumber, 2u);
}

TEST_F(UaSubscriptionTest, OnePushedChangeReachesEveryMonitoredItemOfEverySession)
{
    items.EnablePushing(PathId);
    const quint32 mine = Subscribe(100);
    const quint32 myItem = MonitorOne(mine, PathId);

    // A second client with its own connection and session, sharing the server and the clock.
    UaConnection otherConnection(*server, now);
    UaTestClient other;
    // Sends one request and returns the last reply it caused, or an empty Reply when the request
    // waits.
    const auto call = [&](const QByteArray& request) {
        otherConnection.ReceiveData(request, now);
        const std::vector<Reply> replies = other.Receive(otherConnection.TakeBytesToSend());
        return replies.empty() ? Reply{} : replies.back();
    };
    call(other.Hello());
    call(other.Open());
    call(other.CreateSession(QStringLiteral("other")));
    call(other.ActivateSession());
    const quint32 theirs = UaTestClient::Payload(call(other.CreateSubscription(100))).ReadUInt32();
    const Reply created = call(other.CreateMonitoredItems(theirs, {Watch(Item(PathId), 5)}));
    const quint32 theirItem = UaTestClient::CreatedItemsOf(created).at(0).id;
    // Two monitored items on the same item share one push feed at the item server.
    EXPECT_EQ(items.events.count(QStringLiteral("start ") + PathId), 1);

    // Both sessions take their initial value first, so the next messages hold only the change.
    PublishAfter(100ms);
    // The other session's initial value became due in the same cycle, so its request is answered
    // at once.
    call(other.Publish());
    // A single push with quality 0x40 and an explicit source timestamp. Both sessions must report
    // it with status Uncertain, that same timestamp, and the cycle's time as server timestamp.
    items.Change(items.HandleOf(PathId), OpcValue(QStringLiteral("E:/new.fr3")), 0x40,
                 130000000000000000ULL);

    // Both requests wait until the next cycle releases the change.
    Exchange(client.Publish());
    otherConnection.ReceiveData(other.Publish(), now);
    const std::vector<Reply> mineReplies = Advance(100ms);
    const std::vector<Reply> theirReplies = other.Receive(otherConnection.TakeBytesToSend());
    ASSERT_EQ(mineReplies.size(), 1u);
    ASSERT_EQ(theirReplies.size(), 1u);
    for (const Reply& reply : {mineReplies[0], theirReplies[0]}) {
        const Publish publish = UaTestClient::PublishResultOf(reply);
        ASSERT_EQ(publish.message.notifications.size(), 1u);
        const UaDataValue& value = publish.message.notifications[0].value;
        EXPECT_TRUE(value.value == Text(QStringLiteral("E:/new.fr3")));
        EXPECT_EQ(value.status, UaStatus::Uncertain);
        EXPECT_EQ(value.sourceTimestamp, 130000000000000000LL);
        EXPECT_EQ(value.serverTimestamp, ToUaDateTime(now));
    }

    // The pushes end with the last monitored item of the item.
    EXPECT_EQ(StatusResults(Call(client.DeleteMonitoredItems(mine, {myItem}))),
              std::vector<quint32>{UaStatus::Good});
    // Deleting one of the two monitored items keeps the feed; only deleting the other one stops
    // it.
    EXPECT_FALSE(Saw(QStringLiteral("stop ") + PathId));
    call(other.DeleteMonitoredItems(theirs, {theirItem}));
    EXPECT_TRUE(Saw(QStringLiteral("stop ") + PathId));
}

TEST_F(UaSubscriptionTest, AChangeCallbackKeptPastItsFeedDoesNothing)
{
    items.EnablePushing(PathId);
    const quint32 subscription = Subscribe(100);
    const quint32 item = MonitorOne(subscription, PathId);
    // Copies the push callback the server registered, so the copy outlives the item, the
    // subscription and the server.
    const OpcItemChangeCallback kept = *items.ItemAt(items.HandleOf(PathId)).onChange;
    ASSERT_TRUE(kept);
    Call(client.DeleteMonitoredItems(subscription, {item}));
    // Called after the item is deleted and again after the connection and server are destroyed;
    // the test requires only that both calls return.
    kept(OpcValue(QStringLiteral("late")), 192, 1);
    connection.reset();
    server.reset();
    kept(OpcValue(QStringLiteral("later")), 192, 1);
    // The feed was stopped when the item was deleted, even though a copy of the callback still
    // exists.
    EXPECT_TRUE(Saw(QStringLiteral("stop ") + PathId));
}

TEST_F(UaSubscriptionTest, APolledItemIsReadAtItsSamplingIntervalAndReportedOnChange)
{
    // 50 ms cycles, faster than the first item's 200 ms sampling.
    const quint32 subscription = Subscribe(50);
    const auto created =
        Monitor(subscription, {Watch(Item(PathId), 1, 200), Watch(Item(ExecuteId), 2, 5)});
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].samplingInterval, 200.0);
    EXPECT_EQ(created[1].samplingInterval, 20.0);        // never faster than 20 ms
    EXPECT_TRUE(Saw(QStringLiteral("start ") + PathId)); // asked, and refused
    // Both initial values arrive in the first cycle.
    EXPECT_EQ(PublishAfter(50ms).message.notifications.size(), 2u);

    // Stored without a push: only sampling sees it.
    items.ItemAt(items.HandleOf(PathId)).value = OpcValue(QStringLiteral("F:/polled.fr3"));
    Exchange(client.Publish());
    EXPECT_TRUE(Advance(50ms).empty()); // sampled at 0 and 200 ms: nothing new yet
    EXPECT_TRUE(Advance(50ms).empty());
    // 200 ms after creation the sample sees the new value, and the cycle due at the same moment
    // reports it.
    const std::vector<Reply> replies = Advance(50ms);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(Values(UaTestClient::PublishResultOf(replies[0])),
              std::vector<UaVariant>{Text(QStringLiteral("F:/polled.fr3"))});
}

TEST_F(UaSubscriptionTest, ANegativeSamplingIntervalIsTheSubscriptionsPublishingInterval)
{
    const quint32 subscription = Subscribe(250);
    const auto created =
        Monitor(subscription, {Watch(Item(PathId), 1, -1), Watch(Item(ExecuteId), 2, -7)});
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].samplingInterval, 250.0);
    EXPECT_EQ(created[1].samplingInterval, 250.0);

    // Modified: the publishing interval of now, not of the item's creation.
    Call(client.ModifySubscription(subscription, 400, 30, 10));
    const Reply revisedReply =
        Call(client.ModifyMonitoredItem(subscription, created[0].id, Watch(Item(PathId), 1, -1)));
    UaBinaryDecoder revised = UaTestClient::Payload(revisedReply);
    // The response is an array of one result: a status, then the revised sampling interval.
    ASSERT_EQ(revised.ReadInt32(), 1);
    EXPECT_EQ(revised.ReadStatusCode(), UaStatus::Good);
    EXPECT_EQ(revised.ReadDouble(), 400.0);
}

TEST_F(UaSubscriptionTest, AnItemThatIsGoneReportsABadStatusOnceThenNothing)
{
    items.EnablePushing(PathId);
    const quint32 subscription = Subscribe(100);
    // PathId is pushed and ExecuteId is sampled, so they learn of their removal in different ways.
    Monitor(subscription, {Watch(Item(PathId), 1), Watch(Item(ExecuteId), 2)});
    PublishAfter(100ms);

    // A polled item learns it when it is read, a pushed one when the items change.
    items.Remove(ExecuteId);
    // The next sample of ExecuteId cannot read it and reports BadNodeIdUnknown under client handle
    // 2.
    const Publish polled = PublishAfter(100ms);
    ASSERT_EQ(polled.message.notifications.size(), 1u);
    EXPECT_EQ(polled.message.notifications[0].clientHandle, 2u);
    EXPECT_EQ(polled.message.notifications[0].value.status, UaStatus::BadNodeIdUnknown);
    items.Remove(PathId);
    // Telling the server the namespace changed makes it check its pushed items: PathId's feed
    // stops and a bad status is queued for it.
    server->InvalidateNamespace(now);
    EXPECT_TRUE(Saw(QStringLiteral("stop ") + PathId));
    const Publish pushed = PublishAfter(100ms);
    ASSERT_EQ(pushed.message.notifications.size(), 1u);
    EXPECT_EQ(pushed.message.notifications[0].clientHandle, 1u);
    EXPECT_EQ(pushed.message.notifications[0].value.status, UaStatus::BadNodeIdUnknown);

    // A request waits through nine more cycles; any reply in that time may only be empty, so
    // neither item repeats its bad status.
    Exchange(client.Publish());
    for (int cycle = 0; cycle < 9; ++cycle) {
        for (const Reply& reply : Advance(100ms))
            EXPECT_TRUE(UaTestClient::PublishResultOf(reply).message.notifications.empty());
    }
}

TEST_F(UaSubscriptionTest, WhatCannotBeMonitoredFailsPerItem)
{
    const quint32 subscription = Subscribe();
    // A filter object built by hand instead of with DataChangeFilter; the server refuses it for
    // that item as unsupported.
    UaExtensionObject eventFilter;
    eventFilter.typeId = UaNodeId::Numeric(727);
    eventFilter.encoding = UaExtensionObject::Encoding::Binary;
    eventFilter.body = QByteArray(8, '\0');
    struct Case {
        UaNodeId node;
        quint32 attribute;
        quint32 mode;
        UaExtensionObject filter;
        quint32 status;
    };
    const quint32 value = quint32(UaAttribute::Value);
    // Each row is node, attribute, monitoring mode, filter and expected status. Mode 2 is accepted
    // and 3 refused, attribute 99 is unknown, DataChangeFilter(1, 1) is unsupported and trigger 3
    // is invalid.
    const std::vector<Case> cases = {
        {Item(PathId), value, 2, {}, UaStatus::Good},
        {Item(PathId), quint32(UaAttribute::DisplayName), 2, {}, UaStatus::Good},
        {UaNodeId::Numeric(UaId::Server),
         quint32(UaAttribute::EventNotifier),
         2,
         {},
         UaStatus::BadNotSupported},
        {UaNodeId::Numeric(UaId::ServerStatusCurrentTime), value, 2, {}, UaStatus::Good},
        {UaNodeId::Numeric(UaId::Server), value, 2, {}, UaStatus::BadAttributeIdInvalid},
        {UaNodeId::Numeric(99999), value, 2, {}, UaStatus::BadNodeIdUnknown},
        {UaNodeId::Numeric(UaId::ObjectsFolder),
         quint32(UaAttribute::DataType),
         2,
         {},
         UaStatus::BadAttributeIdInvalid},
        {Item(QStringLiteral("нет такого")),
         quint32(UaAttribute::DisplayName),
         2,
         {},
         UaStatus::BadNodeIdUnknown},
        {Item(QStringLiteral("Задача 1")), value, 2, {}, UaStatus::BadNotSupported},
        {Item(QStringLiteral("нет такого")), value, 2, {}, UaStatus::BadNodeIdUnknown},
        {Item(PathId), 99, 2, {}, UaStatus::BadAttributeIdInvalid},
        {Item(PathId), value, 3, {}, UaStatus::BadMonitoringModeInvalid},
        {Item(PathId), value, 2, UaTestClient::DataChangeFilter(1, 1),
         UaStatus::BadMonitoredItemFilterUnsupported},
        {Item(PathId), value, 2, UaTestClient::DataChangeFilter(3),
         UaStatus::BadMonitoredItemFilterInvalid},
        {Item(PathId), value, 2, eventFilter, UaStatus::BadMonitoredItemFilterUnsupported},
    };
    std::vector<ItemToMonitor> request;
    for (const Case& c : cases) {
        // Each client handle is the item's index in the request, so results can be matched by
        // position.
        ItemToMonitor item = Watch(c.node, quint32(request.size()));
        item.attribute = c.attribute;
        item.mode = c.mode;
        item.filter = c.filter;
        request.push_back(item);
    }
    const Reply reply = Call(client.CreateMonitoredItems(subscription, request));
    // Failures of single items leave the call itself Good.
    EXPECT_EQ(UaTestClient::ResultOf(reply), UaStatus::Good);
    const auto created = UaTestClient::CreatedItemsOf(reply);
    ASSERT_EQ(created.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(created[i].status, cases[i].status);
    }
    // With an unknown subscription the whole call fails instead of each item.
    EXPECT_EQ(UaTestClient::ResultOf(Call(client.CreateMonitoredItems(subscription + 1, request))),
              UaStatus::BadSubscriptionIdInvalid);
}

// Server variables are sampled like polled items; attributes other than
// Value do not change and are reported once.
TEST_F(UaSubscriptionTest, ServerVariablesAndOtherAttributesCanBeMonitored)
{
    const quint32 subscription = Subscribe(100);
    ItemToMonitor name = Watch(Item(PathId), 3, 100);
    name.attribute = quint32(UaAttribute::DisplayName);
    const auto created =
        Monitor(subscription, {Watch(UaNodeId::Numeric(UaId::ServerStatusCurrentTime), 1, 100),
                               Watch(UaNodeId::Numeric(UaId::ServerStatusState), 2, 100), name});
    ASSERT_EQ(created.size(), 3u);
    for (const auto& item : created)
        EXPECT_EQ(item.status, UaStatus::Good);
    // Server variables and the DisplayName attribute are served without creating items at the item
    // server.
    EXPECT_FALSE(items.events.join(u'|').contains(QStringLiteral("item added")));

    // Expected times are derived from the creation time, because every PublishAfter moves the
    // clock.
    const SystemTimePoint createdAt = now;
    const Publish first = PublishAfter(100ms);
    ASSERT_EQ(first.message.notifications.size(), 3u);
    std::map<quint32, UaDataValue> byHandle;
    for (const auto& notification : first.message.notifications)
        byHandle[notification.clientHandle] = notification.value;
    // Sampled again as the cycle came; a queue of one keeps the newest.
    EXPECT_TRUE(byHandle[1].value ==
                UaVariant::Scalar(UaType::DateTime, qint64(ToUaDateTime(createdAt + 100ms))));
    EXPECT_TRUE(byHandle[2].value == UaVariant::Scalar(UaType::Int32, qint64(0))); // Running
    EXPECT_TRUE(
        byHandle[3].value ==
        UaVariant::Scalar(UaType::LocalizedText, UaLocalizedText{{}, QStringLiteral("Path")}));
    // The DisplayName value carries no source timestamp.
    EXPECT_FALSE(byHandle[3].sourceTimestamp.has_value());

    // Only the time moves on.
    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE(cycle);
        const Publish next = PublishAfter(100ms);
        ASSERT_EQ(next.message.notifications.size(), 1u);
        EXPECT_EQ(next.message.notifications[0].clientHandle, 1u);
        // Cycle n reports the time sampled (n + 1) × 100 ms after creation: cycle 1 gives 200 ms,
        // cycle 3 gives 400 ms.
        EXPECT_TRUE(next.message.notifications[0].value.value ==
                    UaVariant::Scalar(UaType::DateTime,
                                      qint64(ToUaDateTime(createdAt + (cycle + 1) * 100ms))));
    }
    EXPECT_EQ(
        UaTestClient::ResultOf(Call(client.DeleteMonitoredItems(subscription, {created[0].id}))),
        UaStatus::Good);
    // With the time item gone nothing else changes, so the waiting request gets no reply in the
    // next cycle.
    EXPECT_TRUE(Exchange(client.Publish()).empty());
    EXPECT_TRUE(Advance(100ms).empty()); // the time is no longer sampled
}

TEST_F(UaSubscriptionTest, TheTriggerDecidesWhichPushedChangesAreReported)
{
    struct Case {
        quint32 trigger;
        int reported; // of: same value later, new value, same value with another quality
    };
    // Trigger 0 reports only the quality change, 1 also reports the new value, and 2 also reports
    // the later timestamp of an unchanged value.
    const Case cases[] = {{0, 1}, {1, 2}, {2, 3}};
    items.EnablePushing(PathId);
    const OpcItemHandle path = items.HandleOf(PathId);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        const quint32 subscription = Subscribe(100);
        ItemToMonitor monitored = Watch(Item(PathId), 1);
        // A queue of 10 keeps every reported change, so the message size equals the number of
        // reported changes.
        monitored.queueSize = 10;
        monitored.filter = UaTestClient::DataChangeFilter(c.trigger);
        Monitor(subscription, {monitored});
        // Sets a known value and timestamp, which leaves with the initial message before the three
        // measured changes.
        items.Change(path, OpcValue(QStringLiteral("G:/1")), 192, 1000);
        PublishAfter(100ms);
        // Same value, later timestamp.
        items.Change(path, OpcValue(QStringLiteral("G:/1")), 192, 2000);
        // New value.
        items.Change(path, OpcValue(QStringLiteral("G:/2")), 192, 2000);
        // Same value, quality 0 instead of 192.
        items.Change(path, OpcValue(QStringLiteral("G:/2")), 0, 2000);
        EXPECT_EQ(PublishAfter(100ms).message.notifications.size(), size_t(c.reported));
        // Each case uses a fresh subscription with its own filter.
        Call(client.DeleteSubscriptions({subscription}));
    }
}

TEST_F(UaSubscriptionTest, TheQueueKeepsTheNewestOrTheOldestValues)
{
    items.EnablePushing(PathId);
    const OpcItemHandle path = items.HandleOf(PathId);
    for (const bool discardOldest : {true, false}) {
        SCOPED_TRACE(discardOldest);
        const quint32 subscription = Subscribe(100);
        ItemToMonitor monitored = Watch(Item(PathId), 1);
        // A queue of 2 with three changes between cycles forces one value out.
        monitored.queueSize = 2;
        monitored.discardOldest = discardOldest;
        Monitor(subscription, {monitored});
        PublishAfter(100ms);
        for (const char* value : {"1", "2", "3"})
            items.Change(path, OpcValue(QString::fromLatin1(value)));
        // Discarding the oldest keeps 2 and 3. Otherwise the newest value overwrites the last
        // queued one, which keeps 1 and 3.
        const std::vector<UaVariant> expected =
            discardOldest
                ? std::vector<UaVariant>{Text(QStringLiteral("2")), Text(QStringLiteral("3"))}
                : std::vector<UaVariant>{Text(QStringLiteral("1")), Text(QStringLiteral("3"))};
        EXPECT_EQ(Values(PublishAfter(100ms)), expected);
        Call(client.DeleteSubscriptions({subscription}));
    }
}

TEST_F(UaSubscriptionTest, DisabledItemsAndSubscriptionsReportNothingUntilEnabled)
{
    items.EnablePushing(PathId);
    const OpcItemHandle path = items.HandleOf(PathId);
    const quint32 subscription = Subscribe(100, 30, 1);
    const quint32 item = MonitorOne(subscription, PathId);
    PublishAfter(100ms);

    // Mode 0 disables the item; the unknown id 99 fails on its own while the known one succeeds.
    EXPECT_EQ(StatusResults(Call(client.SetMonitoringMode(subscription, 0, {item, 99}))),
              std::vector<quint32>({UaStatus::Good, UaStatus::BadMonitoredItemIdInvalid}));
    items.Change(path, OpcValue(QStringLiteral("H:/off")));
    // A disabled item reports nothing, even though the item server pushed a change.
    EXPECT_TRUE(PublishAfter(100ms).message.notifications.empty());
    Call(client.SetMonitoringMode(subscription, 2, {item}));
    // After re-enabling with mode 2, the value pushed while the item was disabled is reported.
    EXPECT_EQ(Values(PublishAfter(100ms)), std::vector<UaVariant>{Text(QStringLiteral("H:/off"))});

    // Publishing is switched per subscription; 99 is unknown.
    EXPECT_EQ(StatusResults(Call(client.SetPublishingMode(false, {subscription, 99}))),
              std::vector<quint32>({UaStatus::Good, UaStatus::BadSubscriptionIdInvalid}));
    items.Change(path, OpcValue(QStringLiteral("H:/held")));
    // With publishing off the change is held, not dropped, and the first message after re-enabling
    // carries it.
    EXPECT_TRUE(PublishAfter(100ms).message.notifications.empty());
    Call(client.SetPublishingMode(true, {subscription}));
    EXPECT_EQ(Values(PublishAfter(100ms)), std::vector<UaVariant>{Text(QStringLiteral("H:/held"))});
}

TEST_F(UaSubscriptionTest, ModifiedItemsSampleAtTheirNewInterval)
{
    // 20 ms cycles, the shortest interval the server allows, so the first cycle comes quickly.
    const quint32 subscription = Subscribe(20);
    const quint32 item = MonitorOne(subscription, PathId);
    ItemToMonitor parameters = Watch(Item(PathId), 4, 1000);
    parameters.queueSize = 5;
    // Changes the client handle to 4, sampling to 1000 ms and the queue size to 5; the result
    // holds a status, the revised interval and the revised queue size.
    const Reply revisedReply = Call(client.ModifyMonitoredItem(subscription, item, parameters));
    UaBinaryDecoder revised = UaTestClient::Payload(revisedReply);
    ASSERT_EQ(revised.ReadInt32(), 1);
    EXPECT_EQ(revised.ReadStatusCode(), UaStatus::Good);
    EXPECT_EQ(revised.ReadDouble(), 1000.0);
    EXPECT_EQ(revised.ReadUInt32(), 5u);
    const Reply unknownReply = Call(client.ModifyMonitoredItem(subscription, 99, parameters));
    UaBinaryDecoder unknown = UaTestClient::Payload(unknownReply);
    unknown.ReadInt32();
    EXPECT_EQ(unknown.ReadStatusCode(), UaStatus::BadMonitoredItemIdInvalid);
    // The first message already carries the new handle, so the change also applies to the initial
    // value queued before it.
    EXPECT_EQ(PublishAfter(20ms).message.notifications.at(0).clientHandle, 4u);
}

TEST_F(UaSubscriptionTest, SubscriptionsAndItemsAreGroupsAndItemsOfTheItemServer)
{
    // Clears earlier events, so the list below starts with the first group.
    items.events.clear();
    const quint32 first = Subscribe();
    const quint32 second = Subscribe();
    MonitorOne(first, PathId);
    MonitorOne(second, ExecuteId);
    // The second copy of an id that was already deleted in the same call fails.
    EXPECT_EQ(StatusResults(Call(client.DeleteSubscriptions({first, first}))),
              std::vector<quint32>({UaStatus::Good, UaStatus::BadSubscriptionIdInvalid}));
    // Each subscription is a group and each monitored item an item; a feed starts after each item
    // is added, and deleting a subscription removes its items before the group.
    EXPECT_EQ(items.events,
              QStringList({QStringLiteral("group added 1 %1").arg(first),
                           QStringLiteral("group added 1 %1").arg(second),
                           QStringLiteral("item added 1 %1 %2").arg(first).arg(PathId),
                           QStringLiteral("start ") + PathId,
                           QStringLiteral("item added 1 %1 %2").arg(second).arg(ExecuteId),
                           QStringLiteral("start ") + ExecuteId,
                           QStringLiteral("item removed 1 %1 %2").arg(first).arg(PathId),
                           QStringLiteral("group removed 1 %1").arg(first)}));

    // Closing the session ends its subscriptions and answers its waiting requests.
    EXPECT_TRUE(Exchange(client.Publish()).empty());
    // The waiting Publish is answered with BadSessionClosed before the CloseSession response.
    const std::vector<Reply> replies = Exchange(client.CloseSession());
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(UaTestClient::ResultOf(replies[0]), UaStatus::BadSessionClosed);
    EXPECT_EQ(UaTestClient::TypeOf(replies[1]), UaId::CloseSessionResponse);
    EXPECT_TRUE(Saw(QStringLiteral("group removed 1 %1").arg(second)));
}

TEST_F(UaSubscriptionTest, PublishNeedsASubscription)
{
    EXPECT_EQ(UaTestClient::ResultOf(Call(client.Publish())), UaStatus::BadNoSubscription);
    const quint32 subscription = Subscribe();
    EXPECT_TRUE(Exchange(client.Publish()).empty());
    // Deleting the last subscription answers the waiting Publish with BadNoSubscription, ahead of
    // the delete response.
    const std::vector<Reply> replies = Exchange(client.DeleteSubscriptions({subscription}));
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(UaTestClient::ResultOf(replies[0]), UaStatus::BadNoSubscription);
    EXPECT_EQ(UaTestClient::TypeOf(replies[1]), UaId::DeleteSubscriptionsResponse);
}

TEST_F(UaSubscriptionTest, SubscriptionsAreNotTransferred)
{
    const quint32 subscription = Subscribe();
    // Transfer is refused even for an id belonging to this very session.
    const Reply resultsReply = Call(client.TransferSubscriptions({subscription}));
    UaBinaryDecoder results = UaTestClient::Payload(resultsReply);
    ASSERT_EQ(results.ReadInt32(), 1);
    EXPECT_EQ(results.ReadStatusCode(), UaStatus::BadSubscriptionIdInvalid);
}

// A client whose connection breaks while a Publish waits is gone for the
// item server at once; re-activated on a new channel it finds its session and
// subscriptions as they were.
TEST_F(UaSubscriptionTest, AClientThatComesBackOnANewChannelKeepsItsSubscriptions)
{
    const quint32 subscription = Subscribe(100, 30, 10);
    MonitorOne(subscription, PathId);
    EXPECT_EQ(PublishAfter(100ms).message.notifications.size(), 1u);
    EXPECT_TRUE(Exchange(client.Publish()).empty());
    items.events.clear();
    Reconnect(); // the connection broke
    // The break is reported to the item server as a disconnect at once, while the session and the
    // subscription remain.
    EXPECT_EQ(items.events, QStringList({QStringLiteral("disconnected 1 test")}));
    // A change during the outage is queued; with no channel, the cycles send nothing.
    items.Change(items.HandleOf(PathId), OpcValue(QStringLiteral("D:/пока нет связи.fr3")));
    // 500 ms is well inside the 30-cycle lifetime, so the subscription survives.
    EXPECT_TRUE(Advance(500ms).empty());

    ASSERT_EQ(UaTestClient::ResultOf(Call(client.ActivateSession())), UaStatus::Good);
    // Reactivation reconnects the client at the item server.
    EXPECT_EQ(items.events.back(), QStringLiteral("connected 1"));
    // The queued change is already due, so a request on the new channel is answered at once.
    const Publish resumed = PublishNow();
    EXPECT_EQ(resumed.subscriptionId, subscription);
    EXPECT_EQ(Values(resumed),
              std::vector<UaVariant>{Text(QStringLiteral("D:/пока нет связи.fr3"))});
    // No callback failed during the outage, so the item server never treated the subscription as
    // dead.
    EXPECT_FALSE(items.events.join(u'|').contains(QStringLiteral("callback failed")));
}

// One that never comes back loses its subscriptions when their lifetime ends.
TEST_F(UaSubscriptionTest, AClientThatNeverComesBackEndsWithItsSubscriptionsLifetime)
{
    // The lifetime is 30 × 100 ms = 3000 ms after the last Publish request.
    const quint32 subscription = Subscribe(100, 30, 10);
    EXPECT_TRUE(Exchange(client.Publish()).empty());
    // Destroys the connection while a Publish still waits, leaving the session without a channel.
    connection.reset();
    items.events.clear();
    // 2900 ms is short of the 3000 ms lifetime; the next 200 ms step passes it.
    now += 2900ms;
    server->ProcessTimers(now);
    EXPECT_TRUE(items.events.isEmpty());
    now += 200ms;
    server->ProcessTimers(now);
    // Only the group is removed, since the subscription has no items; the session ends with it.
    EXPECT_EQ(items.events, QStringList({QStringLiteral("callback failed 1 %1").arg(subscription),
                                         QStringLiteral("group removed 1 %1").arg(subscription)}));
    EXPECT_EQ(server->Sessions().Count(), 0);
}

TEST_F(UaSubscriptionTest, ASessionActivatedOnAnotherChannelLeavesItsOldRequestsBehind)
{
    const quint32 subscription = Subscribe(100, 30, 1);
    EXPECT_TRUE(Exchange(client.Publish()).empty());

    UaConnection newConnection(*server, now);
    UaTestClient moved;
    // The new client reuses the session token, so activating on the new channel takes the session
    // over.
    moved.authenticationToken = client.authenticationToken;
    const auto call = [&](const QByteArray& request) {
        newConnection.ReceiveData(request, now);
        return moved.Receive(newConnection.TakeBytesToSend());
    };
    call(moved.Hello());
    call(moved.Open());
    ASSERT_EQ(UaTestClient::ResultOf(call(moved.ActivateSession()).at(0)), UaStatus::Good);
    // The Publish left on the old channel is answered there with BadSecureChannelIdInvalid.
    const std::vector<Reply> refused = client.Receive(connection->TakeBytesToSend());
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(UaTestClient::ResultOf(refused[0]), UaStatus::BadSecureChannelIdInvalid);

    // Dropping the old connection is no longer a broken client, because the session has moved.
    connection.reset();
    EXPECT_FALSE(Saw(QStringLiteral("callback failed 1 %1").arg(subscription)));
    // The request on the new channel waits and is answered after one cycle.
    EXPECT_TRUE(call(moved.Publish()).empty());
    now += 100ms;
    server->ProcessTimers(now);
    const std::vector<Reply> published = moved.Receive(newConnection.TakeBytesToSend());
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(UaTestClient::PublishResultOf(published[0]).subscriptionId, subscription);
}

TEST_F(UaSubscriptionTest, AClockSetBackHoldsCyclesAndSamplesBackByOneIntervalAtMost)
{
    const quint32 subscription = Subscribe(100);
    Monitor(subscription, {Watch(Item(PathId), 1, 30)});
    // The clock jumps back an hour; deadlines now in the far future are pulled back to at most one
    // interval after the new time.
    now -= 1h;
    server->ProcessTimers(now);
    // The earliest deadline is the 30 ms sample after the new time, not a time an hour away.
    EXPECT_EQ(server->NextDeadline(), now + 30ms);
    // The subscription's cycle also comes 100 ms after the new time and carries the initial value.
    EXPECT_EQ(PublishAfter(100ms).message.notifications.size(), 1u);
}

TEST_F(UaSubscriptionTest, TheNextDeadlineIsTheEarliestCycleOrSample)
{
    // With no subscription there is no deadline, so NextDeadline is empty.
    EXPECT_FALSE(server->NextDeadline());
    const quint32 subscription = Subscribe(100);
    // A new subscription's first cycle comes one interval after it is created.
    EXPECT_EQ(server->NextDeadline(), now + 100ms);
    Monitor(subscription, {Watch(Item(PathId), 1, 30)});
    // The 30 ms sample of the new item comes before the 100 ms cycle, so it becomes the next
    // deadline.
    EXPECT_EQ(server->NextDeadline(), now + 30ms);
}
