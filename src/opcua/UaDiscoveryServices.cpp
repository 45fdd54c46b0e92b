#include "UaDiscoveryServices.h"

#include "UaServer.h"
#include "UaServices.h"

namespace {

const QString TransportProfile =
    QStringLiteral("http://opcfoundation.org/UA-Profile/Transport/uatcp-uasc-uabinary");
const QString SecurityPolicyNone =
    QStringLiteral("http://opcfoundation.org/UA/SecurityPolicy#None");
constexpr quint32 ApplicationTypeServer = 0;
constexpr quint32 MessageSecurityModeNone = 1;
constexpr quint32 UserTokenAnonymous = 0;

void SkipDiscoveryFilters(UaBinaryDecoder& request)
{
    request.ReadString();      // endpoint URL
    request.ReadStringArray(); // locale ids
    request.ReadStringArray(); // server URIs or profile URIs
}

} // namespace

const QString AnonymousPolicyId = QStringLiteral("anonymous");

void WriteApplicationDescription(UaBinaryEncoder& encoder, const UaServerConfig& config)
{
    encoder.WriteString(config.applicationUri);
    encoder.WriteString(config.productUri);
    encoder.WriteLocalizedText({QString(), config.applicationName});
    encoder.WriteUInt32(ApplicationTypeServer);
    encoder.WriteString({}); // gateway server URI
    encoder.WriteString({}); // discovery profile URI
    encoder.WriteStringArray({config.endpointUrl});
}

void WriteEndpointDescription(UaBinaryEncoder& encoder, const UaServerConfig& config)
{
    encoder.WriteString(config.endpointUrl);
    WriteApplicationDescription(encoder, config);
    encoder.WriteByteString({}); // server certificate
    encoder.WriteUInt32(MessageSecurityModeNone);
    encoder.WriteString(SecurityPolicyNone);
    encoder.WriteArrayLength(1); // user token policies
    encoder.WriteString(AnonymousPolicyId);
    encoder.WriteUInt32(UserTokenAnonymous);
    encoder.WriteString({}); // issued token type
    encoder.WriteString({}); // issuer endpoint URL
    encoder.WriteString({}); // security policy URI: the endpoint's
    encoder.WriteString(TransportProfile);
    encoder.WriteByte(0); // security level
}

void FindServers(UaServiceContext& context, UaBinaryDecoder& request, UaBinaryEncoder& response)
{
    SkipDiscoveryFilters(request);
    response.WriteArrayLength(1);
    WriteApplicationDescription(response, context.server.Config());
}

void GetEndpoints(UaServiceContext& context, UaBinaryDecoder& request, UaBinaryEncoder& response)
{
    SkipDiscoveryFilters(request);
    response.WriteArrayLength(1);
    WriteEndpointDescription(response, context.server.Config());
}
