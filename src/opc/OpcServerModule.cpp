#include "OpcServerModule.h"

#include "Log.h"
#include "OpcUaServer.h"
#include "OpcUaSettings.h"
#include "ProgramFolder.h"
#include "TfrxResources.h"

#include <QDir>
#include <QTimer>

namespace {

// How often repeated refusals whose minute is over are summarized.
constexpr std::chrono::seconds RefusalSummaryInterval{5};

UaServerConfig WithTexts(UaServerConfig identity)
{
    // The About box shows the same key with the same default.
    identity.manufacturerName = Localize(QStringLiteral("qr0172"), QStringLiteral("© Кворикс"));
    identity.applicationName =
        Localize(QStringLiteral("qr0658"),
                 QStringLiteral("Планировщик заданий генератора отчетов ИВК Кворикс"));
    return identity;
}

} // namespace

OpcServerModule::OpcServerModule(UaServerConfig identity)
    : identity_(WithTexts(std::move(identity)))
{}

OpcServerModule::~OpcServerModule()
{
    // Whoever the hook reaches may be gone by now.
    items_.SetClientsConnectedHook(nullptr);
    Stop();
}

OpcServerRegistration OpcServerModule::Registration(const SettingsStore& settings) const
{
    return {identity_.applicationUri, ReadOpcUaSettings(settings).endpointUrl,
            identity_.applicationName, identity_.manufacturerName, ExecutablePath()};
}

bool OpcServerModule::Start(const SettingsStore& settings, const Clock& clock)
{
    Stop();
    server_ = std::make_unique<OpcUaServer>(items_, settings, clock, identity_,
                                            QDir(ProgramFolder()).filePath(QStringLiteral("pki")));
    items_.SetNamespaceInvalidator([server = server_.get()] { server->InvalidateNamespace(); });
    if (!server_->Start())
        return false;
    refusalSummaries_ = std::make_unique<QTimer>();
    QObject::connect(refusalSummaries_.get(), &QTimer::timeout,
                     [this] { items_.WriteRefusalSummaries(); });
    refusalSummaries_->start(RefusalSummaryInterval);
    // What the administrator allowed beyond the secure default, at every start.
    const OpcUaSettings opc = ReadOpcUaSettings(settings);
    if (opc.allowNone)
        WriteLog(Localize(QStringLiteral("qr0743"),
                          QStringLiteral("OPC UA сервер принимает соединения без шифрования")));
    if (opc.anonymousRole)
        WriteLog(QStringLiteral("%1: %2").arg(
            Localize(QStringLiteral("qr0744"),
                     QStringLiteral("OPC UA сервер принимает анонимных клиентов с ролью")),
            RoleName(*opc.anonymousRole)));
    // Anyone who reaches the address can then read (and perhaps write) tasks unseen.
    const IpAddress& address = server_->ListenAddress();
    if (!address.IsLoopback() && (opc.allowNone || opc.anonymousRole)) {
        WriteLog(QStringLiteral("%1: %2").arg(
            Localize(QStringLiteral("qr0701"),
                     QStringLiteral("OPC UA сервер доступен из сети без шифрования и проверки "
                                    "клиентов")),
            address.ToString()));
    }
    return true;
}

void OpcServerModule::Stop()
{
    items_.SetNamespaceInvalidator(nullptr);
    server_.reset();
    if (refusalSummaries_)
        items_.WriteRefusalSummaries(true);
    refusalSummaries_.reset();
}

quint16 OpcServerModule::Port() const
{
    return server_ ? server_->Port() : 0;
}
