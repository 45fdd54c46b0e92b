/*
 * Decodes and answers the four monitored-item requests: create, modify, set mode and delete. Each
 * handler reads the subscription id (and, for create and modify, the timestamps choice), looks the
 * subscription up through OwnSubscription, decodes every operation before acting on any, then
 * writes one result per operation in request order and an empty diagnostic array. Create and
 * modify share ReviseParameters, which checks the data-change filter and clamps the interval and
 * queue size to the server limits. Set mode and delete share ForEachItemId. Created items and mode
 * changes go to the subscription manager along with the current time.
 */
#include "UaErrors.h"
#include "UaServer.h"
#include "UaServices.h"
#include "UaStatusCodes.h"
#include "UaWellKnownIds.h"

namespace {

// A monitored item's parameters as the client asked for them.
struct RequestedParameters {
    quint32 clientHandle = 0;
    // In milliseconds as sent; a negative value is resolved later by ReviseParameters.
    double samplingInterval = 0;
    // Kept undecoded here; FilterTrigger parses it later, so a bad filter refuses only its own
    // item.
    UaExtensionObject filter;
    quint32 queueSize = 0;
    bool discardOldest = true;
};

// Reads the fields in their wire order; reordering these calls would misread every later field of
// the request.
RequestedParameters ReadParameters(UaBinaryDecoder& request)
{
    RequestedParameters parameters;
    parameters.clientHandle = request.ReadUInt32();
    parameters.samplingInterval = request.ReadDouble();
    parameters.filter = request.ReadExtensionObject();
    parameters.queueSize = request.ReadUInt32();
    parameters.discardOldest = request.ReadBoolean();
    return parameters;
}

// The trigger of a data-change filter (none: status or value), or why the filter is refused.
std::variant<UaDataChangeTrigger, quint32> FilterTrigger(const UaExtensionObject& filter)
{
    // No filter at all: a null type id with no body falls back to the StatusValue trigger, the
    // same as the header's default.
    if (filter.typeId.IsNull() && filter.encoding == UaExtensionObject::Encoding::None)
        return UaDataChangeTrigger::StatusValue;
    // Only a binary data-change filter is understood; any other type id, or a data-change filter
    // without a binary body, counts as unsupported rather than invalid.
    if (!filter.typeId.IsNumeric(UaId::DataChangeFilterEncoding) ||
        filter.encoding != UaExtensionObject::Encoding::Binary)
        return UaStatus::BadMonitoredItemFilterUnsupported;
    quint32 trigger = 0;
    quint32 deadbandType = 0;
    // A body too short for the three fields makes the decoder throw, which becomes an
    // invalid-filter refusal for this item only.
    try {
        UaBinaryDecoder body(filter.body);
        trigger = body.ReadUInt32();
        deadbandType = body.ReadUInt32();
        body.ReadDouble(); // deadband value, which deadband None ignores
    } catch (const UaProtocolError&) {
        return UaStatus::BadMonitoredItemFilterInvalid;
    }
    // A trigger above 2 (StatusValueTimestamp) is malformed, while a deadband type other than 0
    // (none) is well formed but not implemented, hence the two codes.
    if (trigger > quint32(UaDataChangeTrigger::StatusValueTimestamp))
        return UaStatus::BadMonitoredItemFilterInvalid;
    if (deadbandType != 0)
        return UaStatus::BadMonitoredItemFilterUnsupported;
    return static_cast<UaDataChangeTrigger>(trigger);
}

// The parameters brought inside the server's limits, or why they are refused.
std::variant<UaMonitoringSettings, quint32> ReviseParameters(const RequestedParameters& requested,
                                                             const UaSubscription& subscription,
                                                             const UaLimits& limits)
{
    // The filter is the only thing that can refuse; interval and queue size are always clamped
    // instead.
    const auto trigger = FilterTrigger(requested.filter);
    if (const quint32* refusal = std::get_if<quint32>(&trigger))
        return *refusal;
    UaMonitoringSettings settings;
    settings.clientHandle = requested.clientHandle;
    settings.trigger = std::get<UaDataChangeTrigger>(trigger);
    // 0 asks for the fastest rate; a negative interval for the subscription's
    // publishing interval as it is now.
    const double interval = requested.samplingInterval < 0
                                ? double(subscription.Settings().publishingInterval.count())
                                : requested.samplingInterval;
    // Example: -1 on a subscription publishing every 500 ms asks for 500, which then goes through
    // ReviseInterval with the minimum and maximum sampling intervals.
    settings.samplingInterval =
        ReviseInterval(interval, limits.minSamplingInterval, limits.maxSamplingInterval);
    // A requested 0 becomes 1, and 5000 with a limit of 100 becomes 100.
    settings.queueSize =
        std::clamp<quint32>(requested.queueSize, 1, limits.maxMonitoredItemQueueSize);
    settings.discardOldest = requested.discardOldest;
    return settings;
}

UaTimestampsToReturn ReadTimestampsToReturn(UaBinaryDecoder& request)
{
    // A value above Neither fails the whole request rather than one item, because this choice
    // applies to every item in it.
    const quint32 timestamps = request.ReadUInt32();
    if (timestamps > quint32(UaTimestampsToReturn::Neither))
        throw UaServiceError(UaStatus::BadTimestampsToReturnInvalid);
    return static_cast<UaTimestampsToReturn>(timestamps);
}

// Writes what follows the status (and, for create, the item id) in a successful result: revised
// interval, queue size and an empty filter result.
void WriteRevised(UaBinaryEncoder& response, const UaMonitoringSettings& settings)
{
    // Milliseconds converted to the Double the wire carries.
    response.WriteDouble(double(settings.samplingInterval.count()));
    response.WriteUInt32(settings.queueSize);
    response.WriteExtensionObject({}); // filter result
}

struct ItemToCreate {
    UaNodeId nodeId;
    quint32 attributeId = 0;
    QString indexRange;
    UaQualifiedName dataEncoding;
    quint32 mode = 0;
    RequestedParameters parameters;
};

// Why the item cannot be monitored, or Good.
quint32 CheckItemToCreate(const ItemToCreate& item)
{
    // The checks run in a fixed order, so an item with several problems gets the code of the first
    // one: mode, attribute id, event notifier, index range, data encoding.
    if (item.mode > quint32(UaMonitoringMode::Reporting))
        return UaStatus::BadMonitoringModeInvalid;
    if (item.attributeId < quint32(UaAttribute::NodeId) ||
        item.attributeId > quint32(UaAttribute::AccessLevelEx))
        return UaStatus::BadAttributeIdInvalid;
    // Watching EventNotifier asks for events, which this server has none of.
    if (item.attributeId == quint32(UaAttribute::EventNotifier))
        return UaStatus::BadNotSupported;
    // Index ranges are not supported; any non-empty range is refused.
    if (!item.indexRange.isEmpty())
        return UaStatus::BadIndexRangeInvalid;
    // An empty encoding name is accepted; otherwise only Default Binary in namespace 0, and only
    // on the Value attribute, passes.
    const bool valueInDefaultEncoding = item.attributeId == quint32(UaAttribute::Value) &&
                                        item.dataEncoding.namespaceIndex == 0 &&
                                        item.dataEncoding.name == QLatin1String("Default Binary");
    if (!item.dataEncoding.name.isEmpty() && !valueInDefaultEncoding)
        return UaStatus::BadDataEncodingInvalid;
    return UaStatus::Good;
}

// The Values of items come from the item server; everything else is read
// through the address space.
bool OfItemServer(const ItemToCreate& item)
{
    // Both conditions are needed: the Value of a node in another namespace, or another attribute
    // of an item node, goes through the address space.
    return item.attributeId == quint32(UaAttribute::Value) &&
           item.nodeId.namespaceIndex == UaItemNamespace::Index;
}

// Why the attribute cannot be read at all, or Good.
quint32 CheckNodeAttribute(UaAddressSpace& addressSpace, const ItemToCreate& item,
                           SystemTimePoint now)
{
    // A trial read at creation time; only its status is used.
    const UaDataValue current = addressSpace.Read(item.nodeId, item.attributeId, now);
    // A missing status counts as Good. Only an unknown node or an attribute the node lacks refuses
    // the item; any other bad status still lets it be created.
    const quint32 status = current.status.value_or(UaStatus::Good);
    return status == UaStatus::BadNodeIdUnknown || status == UaStatus::BadAttributeIdInvalid
               ? status
               : UaStatus::Good;
}

// Reads the monitored item ids of a request and answers each with operation's status.
void ForEachItemId(UaServiceContext& context, UaBinaryDecoder& request, UaBinaryEncoder& response,
                   const std::function<quint32(quint32 id)>& operation)
{
    // The same per-call monitored-item limit as create and modify use.
    const qint32 count =
        ReadOperationCount(request, context.server.Limits().maxMonitoredItemsPerCall, 4);
    // All ids are read before any operation runs, so a request that fails to decode throws before
    // any item is touched.
    std::vector<quint32> ids(count);
    for (quint32& id : ids)
        id = request.ReadUInt32();
    response.WriteArrayLength(count);
    // Results follow request order; a duplicate id is simply handled again.
    for (const quint32 id : ids)
        response.WriteStatusCode(operation(id));
    response.WriteArrayLength(0); // diagnostic infos
}

} // namespace

void CreateMonitoredItems(UaServiceContext& context, UaBinaryDecoder& request,
                          UaBinaryEncoder& response)
{
    const quint32 subscriptionId = request.ReadUInt32();
    // The timestamps value is checked before the subscription is looked up, so an invalid one
    // fails the call first.
    const UaTimestampsToReturn timestamps = ReadTimestampsToReturn(request);
    UaSubscription& subscription = OwnSubscription(context, subscriptionId);
    const UaLimits& limits = context.server.Limits();
    const qint32 count = ReadOperationCount(request, limits.maxMonitoredItemsPerCall, 40);
    // Every item is decoded before any is created, so a truncated request throws before the
    // subscription changes.
    std::vector<ItemToCreate> items(count);
    for (ItemToCreate& item : items) {
        item.nodeId = request.ReadNodeId();
        item.attributeId = request.ReadUInt32();
        item.indexRange = request.ReadString();
        item.dataEncoding = request.ReadQualifiedName();
        item.mode = request.ReadUInt32();
        item.parameters = ReadParameters(request);
    }

    UaSubscriptionManager& subscriptions = context.server.Subscriptions();
    response.WriteArrayLength(count);
    for (const ItemToCreate& item : items) {
        // A zero status means Good in this loop. Precedence: the item's own checks, then a filter
        // refusal, then the subscription's item limit, then node resolution.
        quint32 status = CheckItemToCreate(item);
        const auto revised = ReviseParameters(item.parameters, subscription, limits);
        if (const quint32* refusal = std::get_if<quint32>(&revised); refusal && !status)
            status = *refusal;
        // Counts items already in the subscription, including those created earlier in this same
        // request, so a request can be partly accepted.
        if (!status && subscription.ItemCount() >= limits.maxMonitoredItemsPerSubscription)
            status = UaStatus::BadTooManyMonitoredItems;
        UaAddressSpace& addressSpace = context.server.AddressSpace();
        const bool ofItem = OfItemServer(item);
        OpcItemHandle handle = 0;
        // Item-server values must resolve to a handle, which ResolveItem fills in; other
        // attributes are probed with a trial read.
        if (!status)
            status = ofItem ? addressSpace.ResolveItem(item.nodeId, handle)
                            : CheckNodeAttribute(addressSpace, item, context.now);
        // A failed item still gets a full result: zero id, zero interval, zero queue size and an
        // empty filter result.
        if (status) {
            response.WriteStatusCode(status);
            response.WriteUInt32(0);
            response.WriteDouble(0);
            response.WriteUInt32(0);
            response.WriteExtensionObject({});
            continue;
        }
        // Status is Good only when ReviseParameters returned settings, so the variant holds
        // settings here.
        const UaMonitoringSettings& settings = std::get<UaMonitoringSettings>(revised);
        // Ids are drawn only for items that are created, so failed items use none.
        const quint32 id = subscription.NextItemId();
        const auto mode = static_cast<UaMonitoringMode>(item.mode);
        // Item-server items keep the node's string identifier as their item id; the others keep
        // the whole node id and the attribute.
        subscriptions.AddItem(
            subscription,
            ofItem
                ? std::make_unique<UaMonitoredItem>(id, std::get<QString>(item.nodeId.identifier),
                                                    handle, timestamps, mode, settings)
                : std::make_unique<UaMonitoredItem>(id, item.nodeId, item.attributeId, timestamps,
                                                    mode, settings),
            context.now);
        response.WriteStatusCode(UaStatus::Good);
        response.WriteUInt32(id);
        WriteRevised(response, settings);
    }
    response.WriteArrayLength(0); // diagnostic infos
}

void ModifyMonitoredItems(UaServiceContext& context, UaBinaryDecoder& request,
                          UaBinaryEncoder& response)
{
    const quint32 subscriptionId = request.ReadUInt32();
    const UaTimestampsToReturn timestamps = ReadTimestampsToReturn(request);
    UaSubscription& subscription = OwnSubscription(context, subscriptionId);
    const UaLimits& limits = context.server.Limits();
    const qint32 count = ReadOperationCount(request, limits.maxMonitoredItemsPerCall, 24);
    std::vector<std::pair<quint32, RequestedParameters>> modifications(count);
    for (auto& [id, parameters] : modifications) {
        id = request.ReadUInt32();
        parameters = ReadParameters(request);
    }
    response.WriteArrayLength(count);
    for (const auto& [id, parameters] : modifications) {
        UaMonitoredItem* item = subscription.FindItem(id);
        const auto revised = ReviseParameters(parameters, subscription, limits);
        const quint32* refusal = std::get_if<quint32>(&revised);
        // An unknown id wins over a refused filter in the result code.
        if (!item || refusal) {
            response.WriteStatusCode(item ? *refusal : UaStatus::BadMonitoredItemIdInvalid);
            response.WriteDouble(0);
            response.WriteUInt32(0);
            response.WriteExtensionObject({});
            continue;
        }
        const UaMonitoringSettings& settings = std::get<UaMonitoringSettings>(revised);
        // Every modified item takes the request-wide timestamps choice.
        item->Modify(timestamps, settings);
        // Pulls the next sample forward when the new interval is shorter: due in 5 s with a new 1
        // s interval, the next sample is due in 1 s; a longer interval leaves the earlier due time
        // as it is.
        item->nextSample = std::min(item->nextSample, context.now + settings.samplingInterval);
        response.WriteStatusCode(UaStatus::Good);
        WriteRevised(response, settings);
    }
    response.WriteArrayLength(0); // diagnostic infos
}

void SetMonitoringMode(UaServiceContext& context, UaBinaryDecoder& request,
                       UaBinaryEncoder& response)
{
    const quint32 subscriptionId = request.ReadUInt32();
    const quint32 mode = request.ReadUInt32();
    UaSubscription& subscription = OwnSubscription(context, subscriptionId);
    // The mode is checked after the subscription is looked up; an invalid one fails the whole call
    // before any id is read.
    if (mode > quint32(UaMonitoringMode::Reporting))
        throw UaServiceError(UaStatus::BadMonitoringModeInvalid);
    UaSubscriptionManager& subscriptions = context.server.Subscriptions();
    ForEachItemId(context, request, response, [&](quint32 id) {
        UaMonitoredItem* item = subscription.FindItem(id);
        if (!item)
            return UaStatus::BadMonitoredItemIdInvalid;
        // The change goes through the manager rather than the item's own SetMode, with the current
        // time passed along.
        subscriptions.SetMonitoringMode(*item, static_cast<UaMonitoringMode>(mode), context.now);
        return UaStatus::Good;
    });
}

void DeleteMonitoredItems(UaServiceContext& context, UaBinaryDecoder& request,
                          UaBinaryEncoder& response)
{
    UaSubscription& subscription = OwnSubscription(context, request.ReadUInt32());
    UaSubscriptionManager& subscriptions = context.server.Subscriptions();
    ForEachItemId(context, request, response, [&](quint32 id) {
        // A false result from DeleteItem is reported as an invalid id.
        return subscriptions.DeleteItem(subscription, id) ? UaStatus::Good
                                                          : UaStatus::BadMonitoredItemIdInvalid;
    });
}
