/*
 * Builds the OPC UA server from the settings store. The instance certificate is loaded or created
 * first; the protocol core then gets the endpoint URL, the item server and the endpoints and
 * logins on offer. Start creates the TCP transport later. Without a certificate the only endpoints
 * that can be offered are unencrypted ones, and only when the settings allow them; if none are
 * offered, Start logs this and returns false.
 */
#include "OpcUaServer.h"

#include "Log.h"
#include "OpcUaSettings.h"
#include "UaPasswordWorker.h"
#include "UaPki.h"
#include "UaTcpTransport.h"
#include "UaUsers.h"

namespace {

UaServerConfig WithEndpoint(UaServerConfig config, const QString& endpointUrl)
{
    config.endpointUrl = endpointUrl;
    return config;
}

// The stored instance certificate, created at the first start.
std::shared_ptr<const UaKeyPair> LoadInstanceCertificate(const QString& pkiFolder,
                                                         const UaServerConfig& identity,
                                                         SystemTimePoint now)
{
    // Without a PKI folder there is no certificate, so at most unencrypted access can be offered.
    if (pkiFolder.isEmpty())
        return nullptr;
    const UaPki pki(pkiFolder);
    try {
        bool created = false;
        auto own = std::make_shared<const UaKeyPair>(pki.LoadOrCreateOwn(
            InstanceCertificateRequest(identity.applicationUri, identity.productName, now),
            &created));
        if (created)
            WriteLog(
                QStringLiteral("OPC UA: the instance certificate %1 was created in %2")
                    .arg(ThumbprintText(own->certificate.Thumbprint()), pki.OwnCertificatePath()));
        return own;
    } catch (const std::runtime_error& error) {
        WriteLog(QStringLiteral("OPC UA: no instance certificate (%1)")
                     .arg(QString::fromUtf8(error.what())));
        return nullptr;
    }
}

// With the certificate, logins of the users of the settings store; anonymous
// logins only when allowed.
UaServerSecurity OfferedSecurity(std::shared_ptr<const UaKeyPair> own, const QString& pkiFolder,
                                 const SettingsStore& store, const OpcUaSettings& settings)
{
    UaServerSecurity security;
    // Whether endpoints exist depends on the certificate and on allowNone; Start refuses to listen
    // when the list is empty.
    security.endpoints = UaServerSecurity::OfferedEndpoints(own != nullptr, settings.allowNone);
    security.anonymousRole = settings.anonymousRole;
    if (own) {
        security.own = std::move(own);
        security.pki = std::make_shared<const UaPki>(pkiFolder);
        // The store is captured by reference and used at every login check, which is why it must
        // outlive the server.
        security.checkUser = [&store](const QString& name, const QByteArray& password) {
            return UaUsers(store).Check(name, password);
        };
        security.passwordChecks = std::make_shared<UaPasswordWorker>();
        // Made now, so that the first unknown name costs no more than a user.
        UaUsers::UnknownUserDigest();
    }
    return security;
}

} // namespace

OpcUaServer::OpcUaServer(TOpcItemServer& items, const SettingsStore& settings, const Clock& clock,
                         UaServerConfig identity, const QString& pkiFolder)
    : OpcUaServer(items, ReadOpcUaSettings(settings), settings, clock, std::move(identity),
                  pkiFolder)
{}

OpcUaServer::OpcUaServer(TOpcItemServer& items, const OpcUaSettings& settings,
                         const SettingsStore& store, const Clock& clock, UaServerConfig identity,
                         const QString& pkiFolder)
    : clock_(clock), listenAddress_(settings.listenAddress), port_(settings.port),
      own_(LoadInstanceCertificate(pkiFolder, identity, clock.Now())),
      core_(WithEndpoint(std::move(identity), settings.endpointUrl), items, clock.Now(), {},
            SystemRandomBytes, OfferedSecurity(own_, pkiFolder, store, settings))
{
    // A stored value replaced by its default is reported once, here at construction.
    if (!settings.problem.isEmpty())
        WriteLog(QStringLiteral("OPC UA: %1, the default is used").arg(settings.problem));
}

OpcUaServer::~OpcUaServer() = default;

bool OpcUaServer::Start()
{
    if (core_.Security().endpoints.empty()) {
        WriteLog(QStringLiteral("OPC UA: without an instance certificate no endpoint is offered "
                                "unless unencrypted access is allowed; the server stays off"));
        return false;
    }
    // A fresh transport is made at each start; on failure it is reset, so Port then reports 0.
    transport_ = std::make_unique<UaTcpTransport>(core_, clock_);
    if (transport_->Listen(listenAddress_, port_))
        return true;
    WriteLog(QStringLiteral("OPC UA: the server cannot listen on %1 port %2 (%3) and stays off")
                 .arg(listenAddress_.ToString())
                 .arg(port_)
                 .arg(transport_->ErrorString()));
    transport_.reset();
    return false;
}

quint16 OpcUaServer::Port() const
{
    // 0 while the server is not listening.
    return transport_ ? transport_->Port() : 0;
}
