#include "UaErrors.h"
#include "UaServices.h"
#include "UaStatusCodes.h"
#include "UaWellKnownIds.h"

namespace {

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
};

} // namespace

const UaService* FindService(quint32 requestType)
{
    for (const UaService& service : Services) {
        if (service.requestType == requestType)
            return &service;
    }
    return nullptr;
}

qint32 ReadOperationCount(UaBinaryDecoder& request, quint32 limit, int minElementSize)
{
    const qint32 count = request.ReadInt32();
    if (count <= 0)
        throw UaServiceError(UaStatus::BadNothingToDo);
    if (static_cast<quint32>(count) > limit)
        throw UaServiceError(UaStatus::BadTooManyOperations);
    if (static_cast<qint64>(count) * minElementSize > request.Remaining())
        throw UaProtocolError(UaStatus::BadDecodingError, "array longer than the message");
    return count;
}
