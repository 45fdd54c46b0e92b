#include "UaCertificateValidator.h"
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

// The client's application URI; the rest of its description is skipped.
QString ReadApplicationUri(UaBinaryDecoder& request)
{
    const QString uri = request.ReadString();
    request.ReadString();
    request.ReadLocalizedText();
    request.ReadUInt32();
    request.ReadString();
    request.ReadString();
    request.ReadStringArray();
    return uri;
}

// The channel's security, when it has a policy other than None.
const UaChannelSecurity* Secured(const UaServiceContext& context)
{
    const UaChannelSecurity* security = context.server.ChannelSecurityOf(context.channelId);
    return security && security->Policy() ? security : nullptr;
}

void WriteSignature(UaBinaryEncoder& response, const UaChannelSecurity* security,
                    const UaServerSecurity& server, const QByteArray& data)
{
    if (!security) {
        response.WriteString({});
        response.WriteByteString({});
        return;
    }
    response.WriteString(security->Policy()->SignatureAlgorithmUri());
    response.WriteByteString(RsaSign(*security->Policy(), server.own->privateKey.get(), data));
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
    const QString clientUri = ReadApplicationUri(request);
    request.ReadString(); // server URI
    request.ReadString(); // endpoint URL
    const QString name = request.ReadString();
    const QByteArray clientNonce = request.ReadByteString();
    const QByteArray clientCertificate = UaCertificate::FirstOfChain(request.ReadByteString());
    const double requestedTimeout = request.ReadDouble();
    request.ReadUInt32(); // max response message size: the channel's limits apply

    // The session belongs to the application that opened the channel.
    const UaChannelSecurity* security = Secured(context);
    if (security) {
        if (clientNonce.size() < UaSecurityPolicy::NonceLength)
            throw UaServiceError(UaStatus::BadNonceInvalid);
        if (clientCertificate != security->ClientCertificate()->Der())
            throw UaServiceError(UaStatus::BadCertificateInvalid);
        if (const quint32 status = UaCertificateValidator::CheckApplicationUri(
                *security->ClientCertificate(), clientUri))
            throw UaServiceError(status);
    }
    const auto timeout =
        std::chrono::milliseconds(std::isfinite(requestedTimeout) && requestedTimeout > 0
                                      ? static_cast<qint64>(std::min(requestedTimeout, 1e12))
                                      : 0);
    UaSession* session = context.server.Sessions().Create(
        context.channelId, context.server.PeerOf(context.channelId), name, timeout, context.now);
    if (!session)
        throw UaServiceError(UaStatus::BadTooManySessions);
    session->clientCertificate = security ? clientCertificate : QByteArray();
    session->serverNonce = Nonce(context);

    const UaServerSecurity& server = context.server.Security();
    response.WriteNodeId(session->sessionId);
    response.WriteNodeId(session->authenticationToken);
    response.WriteDouble(static_cast<double>(session->timeout.count()));
    response.WriteByteString(session->serverNonce);
    response.WriteByteString(server.own ? server.own->certificate.Der() : QByteArray());
    WriteEndpointDescriptions(response, context.server);
    response.WriteArrayLength(0); // software certificates
    WriteSignature(response, security, server, clientCertificate + clientNonce);
    response.WriteUInt32(context.server.Limits().maxRequestMessageSize);
}

void ActivateSession(UaServiceContext& context, UaBinaryDecoder& request, UaBinaryEncoder& response)
{
    request.ReadString(); // signature algorithm: the channel's policy names it
    const QByteArray clientSignature = request.ReadByteString();
    // Software certificates: two byte strings each.
    const qint32 certificates = request.ReadArrayLength(8);
    for (qint32 i = 0; i < certificates; ++i) {
        request.ReadByteString();
        request.ReadByteString();
    }
    request.ReadStringArray(); // locale ids
    const UaExtensionObject identity = request.ReadExtensionObject();
    request.ReadString();     // user token signature algorithm
    request.ReadByteString(); // user token signature

    UaSession& session = *context.session;
    // A session moves to another channel only once it has been activated.
    if (!session.activated && session.channelId != context.channelId)
        throw UaServiceError(UaStatus::BadSecureChannelIdInvalid);
    // Only the application that created the session, proving it holds its key.
    const UaChannelSecurity* security = Secured(context);
    const QByteArray channelCertificate =
        security ? security->ClientCertificate()->Der() : QByteArray();
    if (channelCertificate != session.clientCertificate)
        throw UaServiceError(UaStatus::BadSecurityChecksFailed);
    if (security) {
        const UaServerSecurity& server = context.server.Security();
        if (!RsaVerify(*security->Policy(),
                       X509_get0_pubkey(security->ClientCertificate()->Handle()),
                       server.own->certificate.Der() + session.serverNonce, clientSignature))
            throw UaServiceError(UaStatus::BadApplicationSignatureInvalid);
    }
    if (const quint32 status = CheckIdentity(identity))
        throw UaServiceError(status);
    session.activated = true;
    if (session.channelId != context.channelId) {
        session.channelId = context.channelId;
        session.peer = context.server.PeerOf(context.channelId);
        context.server.Subscriptions().SessionMoved(session);
    }

    session.serverNonce = Nonce(context);
    response.WriteByteString(session.serverNonce);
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
