/*
 * Reads the OPC UA server's settings from one key of the settings store, replaces values it cannot
 * use with their defaults and records the reason in problem. The listening port is taken from the
 * endpoint URL, so the URL and the port always agree.
 */
#include "OpcUaSettings.h"

#include "SettingsStore.h"

#include <QUrl>

namespace {

const QString DefaultEndpointUrl = QStringLiteral("opc.tcp://127.0.0.1:4840");
constexpr quint16 DefaultPort = 4840;

} // namespace

const QString OpcUaSettingsKey = QStringLiteral("\\Software\\Taskvane\\OpcUa");

OpcUaSettings ReadOpcUaSettings(const SettingsStore& settings)
{
    OpcUaSettings result;
    result.endpointUrl = settings.ReadString(OpcUaSettingsKey, QStringLiteral("EndpointUrl"))
                             .value_or(DefaultEndpointUrl)
                             .trimmed();
    result.problem = EndpointUrlProblem(result.endpointUrl);
    if (!result.problem.isEmpty())
        result.endpointUrl = DefaultEndpointUrl;
    result.port = static_cast<quint16>(QUrl(result.endpointUrl).port(DefaultPort));

    result.allowNone =
        settings.ReadString(OpcUaSettingsKey, QStringLiteral("AllowNone")) == QStringLiteral("1");
    result.anonymousRole =
        RoleFromName(settings.ReadString(OpcUaSettingsKey, QStringLiteral("AllowAnonymous"))
                         .value_or(QString()));

    const QString address =
        settings.ReadString(OpcUaSettingsKey, QStringLiteral("ListenAddress")).value_or(QString());
    // A blank address keeps the loopback default; an unparsable one keeps it too and sets problem.
    if (!address.trimmed().isEmpty()) {
        if (const std::optional<IpAddress> parsed = IpAddress::Parse(address))
            result.listenAddress = *parsed;
        else
            result.problem = ListenAddressProblem(address);
    }
    return result;
}

QString EndpointUrlProblem(const QString& endpointUrl)
{
    const QUrl url(endpointUrl.trimmed(), QUrl::StrictMode);
    // StrictMode makes QUrl reject malformed text instead of repairing it, and a URL with no host
    // fails as well.
    if (!url.isValid() || url.scheme() != QLatin1String("opc.tcp") || url.host().isEmpty())
        return QStringLiteral("EndpointUrl \"%1\" is not an opc.tcp URL").arg(endpointUrl);
    return {};
}

QString ListenAddressProblem(const QString& listenAddress)
{
    if (IpAddress::Parse(listenAddress))
        return {};
    return QStringLiteral("ListenAddress \"%1\" is not an IP address").arg(listenAddress);
}
