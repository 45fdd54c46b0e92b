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
    const QUrl url(result.endpointUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("opc.tcp") || url.host().isEmpty()) {
        result.problem =
            QStringLiteral("EndpointUrl \"%1\" is not an opc.tcp URL").arg(result.endpointUrl);
        result.endpointUrl = DefaultEndpointUrl;
    }
    result.port = static_cast<quint16>(QUrl(result.endpointUrl).port(DefaultPort));

    const QString address =
        settings.ReadString(OpcUaSettingsKey, QStringLiteral("ListenAddress")).value_or(QString());
    result.listenAddress = QHostAddress(QHostAddress::LocalHost);
    if (!address.trimmed().isEmpty() && !result.listenAddress.setAddress(address.trimmed())) {
        result.problem = QStringLiteral("ListenAddress \"%1\" is not an IP address").arg(address);
        result.listenAddress = QHostAddress(QHostAddress::LocalHost);
    }
    return result;
}
