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

struct Identity {
    QString user; // empty: anonymous
    UaRole role = UaRole::Read;
};

// The RSA-OAEP of the policy, as a UserName token names it.
QString PasswordEncryptionUri(const UaSecurityPolicy& policy)
{
    return policy.rsaEncryption == UaSecurityPolicy::RsaEncryption::OaepSha1
               ? QStringLiteral("http://www.w3.org/2001/04/xmlenc#rsa-oaep")
               : QStringLiteral("http://opcfoundation.org/UA/security/rsa-oaep-sha2-256");
}

Identity AnonymousIdentity(const UaServerSecurity& server)
{
    if (!server.anonymousRole)
        throw UaServiceError(UaStatus::BadIdentityTokenRejected);
    return {QString(), *server.anonymousRole};
}

// The password of a UserName token: decrypted with the server's key, its
// length first and the nonce the server gave last behind it.
QByteArray DecryptPassword(const UaChannelSecurity& security, const UaServerSecurity& server,
                           const UaSession& session, const QByteArray& secret,
                           const QString& algorithm)
{
    const UaSecurityPolicy& policy = *security.Policy();
    if (algorithm != PasswordEncryptionUri(policy))
        throw UaServiceError(UaStatus::BadIdentityTokenInvalid);
    const std::optional<QByteArray> plain =
        RsaDecrypt(policy, server.own->privateKey.get(), secret);
    if (!plain || plain->size() < 4)
        throw UaServiceError(UaStatus::BadIdentityTokenInvalid);
    UaBinaryDecoder decoder(*plain);
    const quint32 length = decoder.ReadUInt32();
    const QByteArrayView rest = decoder.Rest();
    const qsizetype nonceSize = session.serverNonce.size();
    if (length > quint32(rest.size()) || qsizetype(length) < nonceSize ||
        rest.sliced(length - nonceSize, nonceSize) != session.serverNonce)
        throw UaServiceError(UaStatus::BadIdentityTokenInvalid);
    return rest.first(length - nonceSize).toByteArray();
}

// Anonymous when no token or the anonymous token comes and anonymous logins
// are on; a user whose password, sent encrypted, is the user's.
Identity CheckIdentity(const UaServiceContext& context, const UaSession& session,
                       const UaExtensionObject& token, const UaChannelSecurity* security)
{
    const UaServerSecurity& server = context.server.Security();
    if (token.typeId.IsNull() && token.encoding == UaExtensionObject::Encoding::None)
        return AnonymousIdentity(server);
    const bool anonymous = token.typeId.IsNumeric(UaId::AnonymousIdentityTokenEncoding);
    const bool userName = token.typeId.IsNumeric(UaId::UserNameIdentityTokenEncoding);
    // A password over None would travel in the clear: never taken.
    if (!anonymous && !(userName && security && server.checkUser))
        throw UaServiceError(UaStatus::BadIdentityTokenRejected);
    if (token.encoding != UaExtensionObject::Encoding::Binary)
        throw UaServiceError(UaStatus::BadIdentityTokenInvalid);
    try {
        UaBinaryDecoder body(token.body);
        const QString policyId = body.ReadString();
        if (anonymous) {
            if (policyId != AnonymousPolicyId)
                throw UaServiceError(UaStatus::BadIdentityTokenInvalid);
            return AnonymousIdentity(server);
        }
        const QString name = body.ReadString();
        const QByteArray secret = body.ReadByteString();
        const QString algorithm = body.ReadString();
        if (policyId != UserNamePolicyId)
            throw UaServiceError(UaStatus::BadIdentityTokenInvalid);
        const std::optional<UaUser> user =
            server.checkUser(name, DecryptPassword(*security, server, session, secret, algorithm));
        if (!user)
            throw UaServiceError(UaStatus::BadUserAccessDenied);
        return {user->name, user->role};
    } catch (const UaProtocolError&) {
        throw UaServiceError(UaStatus::BadIdentityTokenInvalid);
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
    const QByteArray clientCertificates = request.ReadByteString();
    const double requestedTimeout = request.ReadDouble();
    request.ReadUInt32(); // max response message size: the channel's limits apply

    // The session belongs to the application that opened the channel.
    const UaChannelSecurity* security = Secured(context);
    // Without security the certificate means nothing and is never parsed.
    QByteArray clientCertificate;
    if (security) {
        if (clientNonce.size() < UaSecurityPolicy::NonceLength)
            throw UaServiceError(UaStatus::BadNonceInvalid);
        clientCertificate = security->ClientCertificate()->Der();
        if (UaCertificate::FirstOfChain(clientCertificates) != clientCertificate)
            throw UaServiceError(UaStatus::BadCertificateInvalid);
        if (const quint32 status = UaCertificateValidator::CheckApplicationUri(
                *security->ClientCertificate(), clientUri))
            throw UaServiceError(status);
    }
    // 0, or what is no duration at all, leaves the timeout to the server: its longest.
    const auto timeout =
        std::isfinite(requestedTimeout) && requestedTimeout > 0
            ? std::chrono::milliseconds(static_cast<qint64>(std::min(requestedTimeout, 1e12)))
            : context.server.Limits().maxSessionTimeout;
    UaSession* session = context.server.Sessions().Create(
        context.channelId, context.server.PeerOf(context.channelId), name, timeout, context.now);
    if (!session)
        throw UaServiceError(UaStatus::BadTooManySessions);
    session->clientCertificate = clientCertificate;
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
    const Identity who = CheckIdentity(context, session, identity, security);
    session.role = who.role;
    session.user = who.user;
    session.activated = true;
    if (session.channelId != context.channelId) {
        context.server.Sessions().MoveToChannel(session, context.channelId,
                                                context.server.PeerOf(context.channelId));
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
