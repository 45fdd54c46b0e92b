#include "OpcUaServer.h"

#include "Log.h"
#include "OpcUaSettings.h"
#include "UaTcpTransport.h"

namespace {

UaServerConfig WithEndpoint(UaServerConfig config, const QString& endpointUrl)
{
    config.endpointUrl = endpointUrl;
    return config;
}

} // namespace

OpcUaServer::OpcUaServer(TOpcItemServer& items, const SettingsStore& settings, const Clock& clock,
                         UaServerConfig identity)
    : OpcUaServer(items, ReadOpcUaSettings(settings), clock, std::move(identity))
{}

OpcUaServer::OpcUaServer(TOpcItemServer& items, const OpcUaSettings& settings, const Clock& clock,
                         UaServerConfig identity)
    : clock_(clock), listenAddress_(settings.listenAddress), port_(settings.port),
      core_(WithEndpoint(std::move(identity), settings.endpointUrl), items, clock.Now())
{
    if (!settings.problem.isEmpty())
        WriteLog(QStringLiteral("OPC UA: %1, the default is used").arg(settings.problem));
}

OpcUaServer::~OpcUaServer() = default;

bool OpcUaServer::Start()
{
    transport_ = std::make_unique<UaTcpTransport>(core_, clock_);
    if (transport_->Listen(listenAddress_, port_))
        return true;
    WriteLog(QStringLiteral("OPC UA: the server cannot listen on %1 port %2 (%3) and stays off")
                 .arg(listenAddress_.toString())
                 .arg(port_)
                 .arg(transport_->ErrorString()));
    transport_.reset();
    return false;
}

quint16 OpcUaServer::Port() const
{
    return transport_ ? transport_->Port() : 0;
}
