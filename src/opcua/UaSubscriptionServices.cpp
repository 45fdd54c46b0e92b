/*
 * Decodes and answers a session's subscription service requests. Each handler reads the request
 * fields in wire order, revises settings against the server limits, calls the subscription manager
 * and writes the response fields. Failures of the whole call are thrown as UaServiceError. Publish
 * writes nothing here and sets answerLater, because the manager answers it later from the
 * session's queue.
 */
#include "UaErrors.h"
#include "UaServer.h"
#include "UaServices.h"
#include "UaStatusCodes.h"

namespace {

void WriteRevisedCycle(UaBinaryEncoder& response, const UaSubscriptionSettings& settings)
{
    // The interval goes out as a double of whole milliseconds, for example 250 ms becomes 250.0.
    response.WriteDouble(double(settings.publishingInterval.count()));
    response.WriteUInt32(settings.lifetimeCount);
    response.WriteUInt32(settings.maxKeepAliveCount);
}

// The same result for each subscription id of the request.
void ForEachSubscriptionId(UaServiceContext& context, UaBinaryDecoder& request,
                           UaBinaryEncoder& response,
                           const std::function<quint32(UaSubscription&)>& operation)
{
    const qint32 count = ReadOperationCount(request, context.server.Limits().maxArrayLength, 4);
    // All ids are read before any operation runs, so a malformed request fails before any
    // subscription has been changed.
    std::vector<quint32> ids(count);
    for (quint32& id : ids)
        id = request.ReadUInt32();
    response.WriteArrayLength(count);
    for (const quint32 id : ids) {
        UaSubscription* subscription = context.server.Subscriptions().Find(*context.session, id);
        // A bad id fails only its own entry, not the whole call.
        response.WriteStatusCode(subscription ? operation(*subscription)
                                              : UaStatus::BadSubscriptionIdInvalid);
    }
    response.WriteArrayLength(0); // diagnostic infos
}

} // namespace

UaSubscription& OwnSubscription(UaServiceContext& context, quint32 id)
{
    UaSubscription* subscription = context.server.Subscriptions().Find(*context.session, id);
    if (!subscription)
        throw UaServiceError(UaStatus::BadSubscriptionIdInvalid);
    return *subscription;
}

void CreateSubscription(UaServiceContext& context, UaBinaryDecoder& request,
                        UaBinaryEncoder& response)
{
    const double interval = request.ReadDouble();
    const quint32 lifetimeCount = request.ReadUInt32();
    const quint32 maxKeepAliveCount = request.ReadUInt32();
    const quint32 maxNotifications = request.ReadUInt32();
    const bool publishingEnabled = request.ReadBoolean();
    const quint8 priority = request.ReadByte();
    const UaSubscriptionSettings settings =
        ReviseSubscriptionSettings(interval, lifetimeCount, maxKeepAliveCount, maxNotifications,
                                   priority, context.server.Limits());
    // Settings are revised before Create; when the session is at its limit, the revised settings
    // are discarded and the call fails.
    UaSubscription* subscription = context.server.Subscriptions().Create(
        *context.session, settings, publishingEnabled, context.now);
    if (!subscription)
        throw UaServiceError(UaStatus::BadTooManySubscriptions);
    response.WriteUInt32(subscription->Id());
    WriteRevisedCycle(response, settings);
}

void ModifySubscription(UaServiceContext& context, UaBinaryDecoder& request,
                        UaBinaryEncoder& response)
{
    const quint32 id = request.ReadUInt32();
    const double interval = request.ReadDouble();
    const quint32 lifetimeCount = request.ReadUInt32();
    const quint32 maxKeepAliveCount = request.ReadUInt32();
    const quint32 maxNotifications = request.ReadUInt32();
    const quint8 priority = request.ReadByte();
    // The lookup comes after the whole request has been read, so a bad id still decodes fully
    // before failing.
    UaSubscription& subscription = OwnSubscription(context, id);
    const UaSubscriptionSettings settings =
        ReviseSubscriptionSettings(interval, lifetimeCount, maxKeepAliveCount, maxNotifications,
                                   priority, context.server.Limits());
    subscription.Modify(settings, context.now);
    WriteRevisedCycle(response, settings);
}

void SetPublishingMode(UaServiceContext& context, UaBinaryDecoder& request,
                       UaBinaryEncoder& response)
{
    // The mode comes before the id array on the wire and applies to every listed subscription.
    const bool enabled = request.ReadBoolean();
    ForEachSubscriptionId(context, request, response, [enabled](UaSubscription& subscription) {
        subscription.SetPublishingEnabled(enabled);
        return UaStatus::Good;
    });
}

void Publish(UaServiceContext& context, UaBinaryDecoder& request, UaBinaryEncoder&)
{
    UaSubscriptionManager& subscriptions = context.server.Subscriptions();
    UaSession& session = *context.session;
    UaPublishRequest publish{
        context.channelId, context.requestId, context.header.requestHandle, {}};
    const qint32 count = request.ReadArrayLength(8);
    publish.acknowledgementResults.reserve(count);
    // Acknowledgements take effect even when the request is later refused with BadNoSubscription.
    // Their results travel with the request until Send writes them into its response.
    for (qint32 i = 0; i < count; ++i) {
        const quint32 subscriptionId = request.ReadUInt32();
        const quint32 sequenceNumber = request.ReadUInt32();
        UaSubscription* subscription = subscriptions.Find(session, subscriptionId);
        publish.acknowledgementResults.push_back(subscription
                                                     ? subscription->Acknowledge(sequenceNumber)
                                                     : UaStatus::BadSubscriptionIdInvalid);
    }
    if (!subscriptions.HasSubscriptions(session))
        throw UaServiceError(UaStatus::BadNoSubscription);
    subscriptions.Publish(session, std::move(publish), context.now);
    context.answerLater = true;
}

void Republish(UaServiceContext& context, UaBinaryDecoder& request, UaBinaryEncoder& response)
{
    const quint32 id = request.ReadUInt32();
    const quint32 sequenceNumber = request.ReadUInt32();
    const std::optional<QByteArray> message =
        OwnSubscription(context, id).Republish(sequenceNumber);
    if (!message)
        throw UaServiceError(UaStatus::BadMessageNotAvailable);
    // The kept message bytes are already encoded and become the response body unchanged.
    response.Buffer().append(*message);
}

// Subscriptions stay with their session; a client that asks for them
// elsewhere creates them anew.
void TransferSubscriptions(UaServiceContext& context, UaBinaryDecoder& request,
                           UaBinaryEncoder& response)
{
    const qint32 count = ReadOperationCount(request, context.server.Limits().maxArrayLength, 4);
    // Ids and the flag are read only to consume them; every id is refused with an empty list of
    // available sequence numbers.
    for (qint32 i = 0; i < count; ++i)
        request.ReadUInt32();
    request.ReadBoolean(); // send initial values
    response.WriteArrayLength(count);
    for (qint32 i = 0; i < count; ++i) {
        response.WriteStatusCode(UaStatus::BadSubscriptionIdInvalid);
        response.WriteArrayLength(0); // available sequence numbers
    }
    response.WriteArrayLength(0); // diagnostic infos
}

void DeleteSubscriptions(UaServiceContext& context, UaBinaryDecoder& request,
                         UaBinaryEncoder& response)
{
    UaSubscriptionManager& subscriptions = context.server.Subscriptions();
    ForEachSubscriptionId(context, request, response, [&](UaSubscription& subscription) {
        // A duplicate id in one request is deleted once; Find then returns nullptr, so the
        // duplicate's result is BadSubscriptionIdInvalid.
        subscriptions.Delete(subscription);
        return UaStatus::Good;
    });
}
