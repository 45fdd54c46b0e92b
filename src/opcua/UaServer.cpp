#include "UaServer.h"

#include "UaErrors.h"
#include "UaServices.h"
#include "UaStatusCodes.h"

UaServer::UaServer(UaServerConfig config, TOpcItemServer& items, SystemTimePoint startTime,
                   UaLimits limits, UaRandomSource random)
    : config_(std::move(config)), limits_(limits),
      addressSpace_(config_, limits_, items, startTime),
      sessions_(items, limits_, std::move(random))
{}

std::optional<quint32> UaServer::OpenChannel()
{
    if (openChannels_ >= limits_.maxSecureChannels)
        return std::nullopt;
    ++openChannels_;
    return nextChannelId_++;
}

void UaServer::CloseChannel(quint32 channelId)
{
    --openChannels_;
    sessions_.DetachChannel(channelId);
}

UaServer::Response UaServer::HandleRequest(quint32 channelId, QByteArrayView body,
                                           SystemTimePoint now)
{
    UaBinaryDecoder request(body, UaDecodingLimits{limits_.maxDecodingDepth, limits_.maxArrayLength,
                                                   limits_.maxStringLength});
    const UaNodeId type = request.ReadNodeId();
    const UaRequestHeader header = ReadRequestHeader(request);
    const UaDateTime timestamp = ToUaDateTime(now);
    const UaService* service = FindService(type.NumericInNamespaceZero());
    if (!service)
        return {
            EncodeServiceFault(timestamp, header.requestHandle, UaStatus::BadServiceUnsupported),
            header.requestHandle};

    UaSession* session = nullptr;
    if (service->sessionNeed != UaSessionNeed::None) {
        session = sessions_.Find(header.authenticationToken);
        quint32 refusal = UaStatus::Good;
        if (!session)
            refusal = UaStatus::BadSessionIdInvalid;
        else if (service->sessionNeed == UaSessionNeed::Activated &&
                 session->channelId != channelId)
            refusal = UaStatus::BadSecureChannelIdInvalid;
        else if (service->sessionNeed == UaSessionNeed::Activated && !session->activated)
            refusal = UaStatus::BadSessionNotActivated;
        if (refusal != UaStatus::Good)
            return {EncodeServiceFault(timestamp, header.requestHandle, refusal),
                    header.requestHandle};
        session->lastUsed = now;
    }

    QByteArray response;
    response.reserve(256);
    UaBinaryEncoder encoder(response);
    encoder.WriteNodeId(UaNodeId::Numeric(service->responseType));
    WriteResponseHeader(encoder, timestamp, header.requestHandle, UaStatus::Good);
    UaServiceContext context{*this, channelId, now, header, session};
    try {
        service->function(context, request, encoder);
    } catch (const UaServiceError& error) {
        return {EncodeServiceFault(timestamp, header.requestHandle, error.Status()),
                header.requestHandle};
    } catch (const UaProtocolError&) {
        throw;
    } catch (const std::exception&) {
        // The item server failed where no item status can carry it.
        return {EncodeServiceFault(timestamp, header.requestHandle, UaStatus::BadInternalError),
                header.requestHandle};
    }
    return {response, header.requestHandle};
}

void UaServer::CheckTimeouts(SystemTimePoint now)
{
    sessions_.CloseExpired(now);
}
