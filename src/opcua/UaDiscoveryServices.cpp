/*
 * Answers the FindServers and GetEndpoints discovery requests by writing application and endpoint
 * descriptions straight into the response encoder. Both services first read the request's leading
 * fields through PassesFilter and answer with an empty array when the filter names neither this
 * server nor its transport profile. GetEndpoints writes one description per configured endpoint
 * security setting, and each description repeats the server's application description and
 * certificate.
 */
#include "UaDiscoveryServices.h"

#include "UaServer.h"
#include "UaServices.h"

#include <algorithm>

namespace {

const QString TransportProfile =
    QStringLiteral("http://opcfoundation.org/UA-Profile/Transport/uatcp-uasc-uabinary");
constexpr quint32 ApplicationTypeServer = 0;
constexpr quint32 UserTokenAnonymous = 0;
constexpr quint32 UserTokenUserName = 1;

void WriteUserTokenPolicy(UaBinaryEncoder& encoder, const QString& policyId, quint32 type)
{
    encoder.WriteString(policyId);
    encoder.WriteUInt32(type);
    encoder.WriteString({}); // issued token type
    encoder.WriteString({}); // issuer endpoint URL
    encoder.WriteString({}); // security policy URI: the endpoint's
}

// True unless the request's filter (server URIs or transport profile URIs)
// names others only; an empty filter lets everything through.
bool PassesFilter(UaBinaryDecoder& request, const QString& ours)
{
    // These reads follow the request's field order, so the filter array is the third field read;
    // nothing after it is read here.
    request.ReadString();      // endpoint URL: every endpoint has the one URL
    request.ReadStringArray(); // locale ids
    const std::vector<QString> filter = request.ReadStringArray();
    return filter.empty() || std::find(filter.begin(), filter.end(), ours) != filter.end();
}

} // namespace

const QString AnonymousPolicyId = QStringLiteral("anonymous");
const QString UserNamePolicyId = QStringLiteral("username");

void WriteApplicationDescription(UaBinaryEncoder& encoder, const UaServerConfig& config)
{
    encoder.WriteString(config.applicationUri);
    encoder.WriteString(config.productUri);
    encoder.WriteLocalizedText({QString(), config.applicationName});
    encoder.WriteUInt32(ApplicationTypeServer);
    encoder.WriteString({}); // gateway server URI
    encoder.WriteString({}); // discovery profile URI
    // The one discovery URL is the endpoint URL.
    encoder.WriteStringArray({config.endpointUrl});
}

void WriteEndpointDescriptions(UaBinaryEncoder& encoder, const UaServer& server)
{
    const UaServerConfig& config = server.Config();
    const UaServerSecurity& security = server.Security();
    // Without an own certificate, every endpoint carries an empty byte string.
    const QByteArray certificate = security.own ? security.own->certificate.Der() : QByteArray();
    encoder.WriteArrayLength(static_cast<qint32>(security.endpoints.size()));
    for (const UaEndpointSecurity& endpoint : security.endpoints) {
        encoder.WriteString(config.endpointUrl);
        WriteApplicationDescription(encoder, config);
        encoder.WriteByteString(certificate);
        encoder.WriteUInt32(static_cast<quint32>(endpoint.mode));
        // An endpoint without a policy is announced with the None policy URI.
        encoder.WriteString(endpoint.policy ? endpoint.policy->uri : UaSecurityPolicy::NoneUri);
        // Passwords travel encrypted with the endpoint's policy, so never over None.
        const bool anonymous = security.anonymousRole.has_value();
        // Example: with an anonymous role and a user check, a None endpoint lists one token policy
        // and a Sign endpoint lists two.
        const bool userName = security.checkUser && endpoint.policy;
        encoder.WriteArrayLength(int(anonymous) + int(userName));
        if (anonymous)
            WriteUserTokenPolicy(encoder, AnonymousPolicyId, UserTokenAnonymous);
        if (userName)
            WriteUserTokenPolicy(encoder, UserNamePolicyId, UserTokenUserName);
        encoder.WriteString(TransportProfile);
        // Encrypted before signed before none.
        encoder.WriteByte(static_cast<quint8>(endpoint.mode == UaSecurityMode::SignAndEncrypt ? 3
                                              : endpoint.mode == UaSecurityMode::Sign         ? 2
                                                                                              : 0));
    }
}

void FindServers(UaServiceContext& context, UaBinaryDecoder& request, UaBinaryEncoder& response)
{
    const UaServerConfig& config = context.server.Config();
    // The filter is matched against the application URI, so the answer holds zero descriptions or
    // one.
    if (!PassesFilter(request, config.applicationUri)) {
        response.WriteArrayLength(0);
        return;
    }
    response.WriteArrayLength(1);
    WriteApplicationDescription(response, config);
}

void GetEndpoints(UaServiceContext& context, UaBinaryDecoder& request, UaBinaryEncoder& response)
{
    // Every endpoint speaks the one transport profile.
    if (!PassesFilter(request, TransportProfile)) {
        response.WriteArrayLength(0);
        return;
    }
    WriteEndpointDescriptions(response, context.server);
}
