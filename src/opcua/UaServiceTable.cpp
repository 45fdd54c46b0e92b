/*
 * Maps numeric request type ids to their service functions, their response type ids and the
 * session each service needs, and validates array counts before services decode them. Serve in
 * UaServer uses FindService to dispatch and IsDiscoveryRequest to limit discovery-only channels.
 */
#include "UaErrors.h"
#include "UaServices.h"
#include "UaStatusCodes.h"
#include "UaWellKnownIds.h"

namespace {

// Each request type appears once. Order does not matter to the lookup, but a second entry for the
// same type would never be reached.
constexpr UaService Services[] = {
    {UaId::FindServersRequest, UaId::FindServersResponse, UaSessionNeed::None, FindServers},
    {UaId::GetEndpointsRequest, UaId::GetEndpointsResponse, UaSessionNeed::None, GetEndpoints},
    {UaId::CreateSessionRequest, UaId::CreateSessionResponse, UaSessionNeed::None, CreateSession},
    {UaId::ActivateSessionRequest, UaId::ActivateSessionResponse, UaSessionNeed::Existing,
     ActivateSession},
    {UaId::CloseSessionRequest, UaId::CloseSessionResponse, UaSessionNeed::Existing, CloseSession},
    {UaId::BrowseRequest, UaId::BrowseResponse, UaSessionNeed::Activated, Browse},
    {UaId::BrowseNextRequest, UaId::BrowseNextResponse, UaSessionNeed::Activated, BrowseNext},
    {UaId::TranslateBrowsePathsToNodeIdsRequest, UaId::TranslateBrowsePathsToNodeIdsResponse,
     UaSessionNeed::Activated, TranslateBrowsePathsToNodeIds},
    {UaId::RegisterNodesRequest, UaId::RegisterNodesResponse, UaSessionNeed::Activated,
     RegisterNodes},
    {UaId::UnregisterNodesRequest, UaId::UnregisterNodesResponse, UaSessionNeed::Activated,
     UnregisterNodes},
    {UaId::ReadRequest, UaId::ReadResponse, UaSessionNeed::Activated, Read},
    {UaId::WriteRequest, UaId::WriteResponse, UaSessionNeed::Activated, Write},
    {UaId::CreateSubscriptionRequest, UaId::CreateSubscriptionResponse, UaSessionNeed::Activated,
     CreateSubscription},
    {UaId::ModifySubscriptionRequest, UaId::ModifySubscriptionResponse, UaSessionNeed::Activated,
     ModifySubscription},
    {UaId::SetPublishingModeRequest, UaId::SetPublishingModeResponse, UaSessionNeed::Activated,
     SetPublishingMode},
    {UaId::PublishRequest, UaId::PublishResponse, UaSessionNeed::Activated, Publish},
    {UaId::RepublishRequest, UaId::RepublishResponse, UaSessionNeed::Activated, Republish},
    {UaId::TransferSubscriptionsRequest, UaId::TransferSubscriptionsResponse,
     UaSessionNeed::Activated, TransferSubscriptions},
    {UaId::DeleteSubscriptionsRequest, UaId::DeleteSubscriptionsResponse, UaSessionNeed::Activated,
     DeleteSubscriptions},
    {UaId::CreateMonitoredItemsRequest, UaId::CreateMonitoredItemsResponse,
     UaSessionNeed::Activated, CreateMonitoredItems},
    {UaId::ModifyMonitoredItemsRequest, UaId::ModifyMonitoredItemsResponse,
     UaSessionNeed::Activated, ModifyMonitoredItems},
    {UaId::SetMonitoringModeRequest, UaId::SetMonitoringModeResponse, UaSessionNeed::Activated,
     SetMonitoringMode},
    {UaId::DeleteMonitoredItemsRequest, UaId::DeleteMonitoredItemsResponse,
     UaSessionNeed::Activated, DeleteMonitoredItems},
};

} // namespace

const UaService* FindService(quint32 requestType)
{
    // A linear scan over the table returns the first entry whose request type matches.
    for (const UaService& service : Services) {
        if (service.requestType == requestType)
            return &service;
    }
    return nullptr;
}

bool IsDiscoveryRequest(quint32 requestType)
{
    // FindServersOnNetwork counts as discovery but has no table entry. On a discovery-only channel
    // it therefore passes the security check and is then answered with BadServiceUnsupported.
    return requestType == UaId::FindServersRequest || requestType == UaId::GetEndpointsRequest ||
           requestType == UaId::FindServersOnNetworkRequest;
}

qint32 ReadOperationCount(UaBinaryDecoder& request, quint32 limit, int minElementSize)
{
    const qint32 count = request.ReadInt32();
    // Covers both an empty array and the null array, whose count is -1.
    if (count <= 0)
        throw UaServiceError(UaStatus::BadNothingToDo);
    // The cast is sound only because count is positive by now.
    if (static_cast<quint32>(count) > limit)
        throw UaServiceError(UaStatus::BadTooManyOperations);
    // Widened to 64 bits so that a huge count cannot overflow the product. Example: count 5 with
    // minElementSize 4 needs 20 bytes, so with 12 bytes remaining the whole message is refused.
    if (static_cast<qint64>(count) * minElementSize > request.Remaining())
        throw UaProtocolError(UaStatus::BadDecodingError, "array longer than the message");
    return count;
}
