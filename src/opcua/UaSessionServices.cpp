#include "UaDiscoveryServices.h"
#include "UaErrors.h"
#include "UaServer.h"
#include "UaServices.h"
#include "UaStatusCodes.h"
#include "UaWellKnownIds.h"

#include <cmath>

namespace {

QByteArray Nonce(UaServiceContext& context)
{
    return context.server.Sessions().RandomBytes(32);
}

void SkipApplicationDescription(UaBinaryDecoder& request)
{
    request.ReadString();
    request.ReadString();
    request.ReadLocalizedText();
    request.ReadUInt32();
    request.ReadString();
    request.ReadString();
    request.ReadStringArray();
}

void SkipSignature(UaBinaryDecoder& request)
{
    request.ReadString();
    request.ReadByteString();
}

// Anonymous is the only identity: no token at all, or the anonymous token
// naming the policy this server offers.
quint32 CheckIdentity(const UaExtensionObject& token)
{
    if (token.typeId.IsNull() && token.encoding == UaExtensionObject::Encoding::None)
        return UaStatus::Good;
    if (!token.typeId.IsNumeric(UaId::AnonymousIdentityTokenEncoding))
        return UaStatus::BadIdentityTokenRejected;
    if (token.encoding != UaExtensionObject::Encoding::Binary)
        return UaStatus::BadIdentityTokenInvalid;
    UaBinaryDecoder body(token.body);
    try {
        const QString policyId = body.ReadString();
        return policyId == AnonymousPolicyId ? UaStatus::Good : UaStatus::BadIdentityTokenInvalid;
    } catch (const UaProtocolError&) {
        return UaStatus::BadIdentityTokenInvalid;
    }
}

} // namespace

void CreateSession(UaServiceContext& context, UaBinaryDecoder& request, UaBinaryEncoder& response)
{
    SkipApplicationDescription(request);
    request.ReadString(); // server URI
    request.ReadString(); // endpoint URL
    const QString name = request.ReadString();
    request.ReadByteString(); // client nonce
    request.ReadByteString(); // client certificate
    const double requestedTimeout = request.ReadDouble();
    request.ReadUInt32(); // max response message size: the channel's limits apply

    const auto timeout =
        std::chrono::milliseconds(std::isfinite(requestedTimeout) && requestedTimeout > 0
                                      ? static_cast<qint64>(std::min(requestedTimeout, 1e12))
                                      : 0);
    UaSession* session =
        context.server.Sessions().Create(context.channelId, name, timeout, context.now);
    if (!session)
        throw UaServiceError(UaStatus::BadTooManySessions);

    const UaServerConfig& config = context.server.Config();
    response.WriteNodeId(session->sessionId);
    response.WriteNodeId(session->authenticationToken);
    response.WriteDouble(static_cast<double>(session->timeout.count()));
    response.WriteByteString(Nonce(context));
    response.WriteByteString({}); // server certificate
    response.WriteArrayLength(1);
    WriteEndpointDescription(response, config);
    response.WriteArrayLength(0); // software certificates
    response.WriteString({});     // signature algorithm
    response.WriteByteString({}); // signature
    response.WriteUInt32(context.server.Limits().maxRequestMessageSize);
}

void ActivateSession(UaServiceContext& context, UaBinaryDecoder& request, UaBinaryEncoder& response)
{
    SkipSignature(request);
    // Software certificates: two byte strings each.
    const qint32 certificates = request.ReadArrayLength(8);
    for (qint32 i = 0; i < certificates; ++i) {
        request.ReadByteString();
        request.ReadByteString();
    }
    request.ReadStringArray(); // locale ids
    const UaExtensionObject identity = request.ReadExtensionObject();
    SkipSignature(request);

    UaSession& session = *context.session;
    // A session moves to another channel only once it has been activated.
    if (!session.activated && session.channelId != context.channelId)
        throw UaServiceError(UaStatus::BadSecureChannelIdInvalid);
    if (const quint32 status = CheckIdentity(identity))
        throw UaServiceError(status);
    session.activated = true;
    if (session.channelId != context.channelId) {
        session.channelId = context.channelId;
        context.server.Subscriptions().SessionMoved(session);
    }

    response.WriteByteString(Nonce(context));
    response.WriteArrayLength(0); // results
    response.WriteArrayLength(0); // diagnostic infos
}

void CloseSession(UaServiceContext& context, UaBinaryDecoder& request, UaBinaryEncoder&)
{
    // Subscriptions end with their session either way: none can be transferred.
    request.ReadBoolean(); // delete subscriptions
    if (context.session->channelId != context.channelId)
        throw UaServiceError(UaStatus::BadSecureChannelIdInvalid);
    context.server.Sessions().Close(context.session);
    context.session = nullptr;
}
