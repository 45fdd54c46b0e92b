#include "UaCertificateValidator.h"
#include "UaDiscoveryServices.h"
#include "UaErrors.h"
#include "UaServer.h"
#include "UaServices.h"
#include "UaStatusCodes.h"
#include "UaWellKnownIds.h"

#include <cmath>
#include <variant>

namespace {

QByteArray Nonce(UaServer& server)
{
    return server.Sessions().RandomBytes(32);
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

Identity AnonymousIdentity(const UaServiceContext& context)
{
    const UaServerSecurity& server = context.server.Security();
    if (!server.anonymousRole) {
        context.server.Items().LoginRefused(QString(), context.server.PeerOf(context.channelId),
                                            OpcLoginRefusal::Denied);
        throw UaServiceError(UaStatus::BadIdentityTokenRejected);
    }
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

struct PasswordLogin {
    QString name;
    QByteArray password;
};

// Anonymous when no token or the anonymous token comes and anonymous logins
// are on; else the name and password of a UserName token, sent encrypted,
// still to be checked.
std::variant<Identity, PasswordLogin> ReadIdentity(const UaServiceContext& context,
                                                   const UaSession& session,
                                                   const UaExtensionObject& token,
                                                   const UaChannelSecurity* security)
{
    const UaServerSecurity& server = context.server.Security();
    if (token.typeId.IsNull() && token.encoding == UaExtensionObject::Encoding::None)
        return AnonymousIdentity(context);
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
            return AnonymousIdentity(context);
        }
        const QString name = body.ReadString();
        const QByteArray secret = body.ReadByteString();
        const QString algorithm = body.ReadString();
        if (policyId != UserNamePolicyId)
            throw UaServiceError(UaStatus::BadIdentityTokenInvalid);
        return PasswordLogin{name, DecryptPassword(*security, server, session, secret, algorithm)};
    } catch (const UaProtocolError&) {
        throw UaServiceError(UaStatus::BadIdentityTokenInvalid);
    }
}

// The session takes the identity, moves to the channel and gets a new nonce.
void Activate(UaServer& server, UaSession& session, quint32 channelId, const Identity& who)
{
    session.role = who.role;
    session.user = who.user;
    session.activated = true;
    if (session.channelId != channelId) {
        server.Sessions().MoveToChannel(session, channelId, server.PeerOf(channelId));
        server.Subscriptions().SessionMoved(session);
    }
    session.serverNonce = Nonce(server);
}

void WriteActivateResult(UaBinaryEncoder& response, const UaSession& session)
{
    response.WriteByteString(session.serverNonce);
    response.WriteArrayLength(0); // results
    response.WriteArrayLength(0); // diagnostic infos
}

// Failures make the next logins of the name and from the address wait; each is reported.
bool PasswordAccepted(UaServer& server, const QString& name, const QString& peer,
                      const std::optional<UaUser>& user, SystemTimePoint now)
{
    if (user) {
        server.LoginBackoff().Succeeded(peer, name);
        return true;
    }
    server.LoginBackoff().Failed(peer, name, now);
    server.Items().LoginRefused(name, peer, OpcLoginRefusal::Denied);
    return false;
}

// Where the answer of a password check goes once it is known.
struct PendingLogin {
    quint32 channelId = 0;
    quint32 requestId = 0;
    quint32 requestHandle = 0;
    UaNodeId authenticationToken;
    QString name;
    QString peer;
    SystemTimePoint requestedAt;
};

// The session may have gone, or its channel, while the password was checked.
void AnswerLogin(UaServer& server, const PendingLogin& login, const std::optional<UaUser>& user)
{
    const UaDateTime timestamp = ToUaDateTime(login.requestedAt);
    UaSession* session = server.Sessions().Find(login.authenticationToken);
    quint32 status = UaStatus::Good;
    if (!PasswordAccepted(server, login.name, login.peer, user, login.requestedAt))
        status = UaStatus::BadUserAccessDenied;
    else if (!session)
        status = UaStatus::BadSessionIdInvalid;
    else if (!session->activated && session->channelId != login.channelId)
        status = UaStatus::BadSecureChannelIdInvalid;
    if (status != UaStatus::Good) {
        server.AnswerLater(login.channelId, login.requestId,
                           EncodeServiceFault(timestamp, login.requestHandle, status),
                           login.requestHandle);
        return;
    }
    Activate(server, *session, login.channelId, {user->name, user->role});
    QByteArray body;
    UaBinaryEncoder encoder(body);
    encoder.WriteNodeId(UaNodeId::Numeric(UaId::ActivateSessionResponse));
    WriteResponseHeader(encoder, timestamp, login.requestHandle, UaStatus::Good);
    WriteActivateResult(encoder, *session);
    server.AnswerLater(login.channelId, login.requestId, body, login.requestHandle);
}

// A login that has to wait is refused unchecked; else the password is checked
// on the server's worker, whose answer comes later, or at once without one.
void CheckPassword(UaServiceContext& context, UaSession& session, const PasswordLogin& login,
                   UaBinaryEncoder& response)
{
    UaServer& server = context.server;
    const QString peer = server.PeerOf(context.channelId);
    if (server.LoginBackoff().WaitUntil(peer, login.name, context.now)) {
        server.LoginBackoff().Failed(peer, login.name, context.now);
        server.Items().LoginRefused(login.name, peer, OpcLoginRefusal::BackedOff);
        throw UaServiceError(UaStatus::BadUserAccessDenied);
    }
    const UaServerSecurity& security = server.Security();
    auto check = [checkUser = security.checkUser, login] {
        return checkUser(login.name, login.password);
    };
    if (!security.passwordChecks) {
        const std::optional<UaUser> user = check();
        if (!PasswordAccepted(server, login.name, peer, user, context.now))
            throw UaServiceError(UaStatus::BadUserAccessDenied);
        Activate(server, session, context.channelId, {user->name, user->role});
        WriteActivateResult(response, session);
        return;
    }
    const PendingLogin pending{context.channelId,
                               context.requestId,
                               context.header.requestHandle,
                               session.authenticationToken,
                               login.name,
                               peer,
                               context.now};
    const bool queued = security.passwordChecks->Submit(
        std::move(check), [&server, pending](const std::optional<UaUser>& user) {
            AnswerLogin(server, pending, user);
        });
    if (!queued) {
        // Not the client's failure: nothing to wait for, only to try again.
        server.Items().LoginRefused(login.name, peer, OpcLoginRefusal::Busy);
        throw UaServiceError(UaStatus::BadTooManyOperations);
    }
    context.answerLater = true;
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
    session->serverNonce = Nonce(context.server);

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
    const std::variant<Identity, PasswordLogin> who =
        ReadIdentity(context, session, identity, security);
    if (const PasswordLogin* login = std::get_if<PasswordLogin>(&who)) {
        CheckPassword(context, session, *login, response);
        return;
    }
    Activate(context.server, session, context.channelId, std::get<Identity>(who));
    WriteActivateResult(response, session);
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
