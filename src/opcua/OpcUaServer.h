#pragma once

#include "Clock.h"
#include "IpAddress.h"
#include "UaCertificate.h"
#include "UaServer.h"

#include <memory>

class SettingsStore;
class UaTcpTransport;
struct OpcUaSettings;

// The program's OPC UA server: the protocol core over an item server and its
// TCP transport on the calling thread's event loop, placed where the settings
// store says.
class OpcUaServer {
public:
    // identity: what the server tells about itself; its endpoint URL comes from the settings.
    // pkiFolder: the certificate store, whose instance certificate is created
    // when missing; none without it. With it, users of the settings store
    // may log in on secured channels, so the store must outlive the server.
    OpcUaServer(TOpcItemServer& items, const SettingsStore& settings, const Clock& clock,
                UaServerConfig identity = {}, const QString& pkiFolder = {});
    ~OpcUaServer();

    // Starts listening. A failure (a port in use, an address not ours) is
    // one log line; the program goes on without the server.
    bool Start();
    quint16 Port() const;
    const IpAddress& ListenAddress() const { return listenAddress_; }
    // The next browse builds the item tree anew from EnumerateItems.
    void InvalidateNamespace() { core_.InvalidateNamespace(clock_.Now()); }
    // The application instance certificate and its key; none when the store
    // could not give one (the log says why).
    const UaKeyPair* InstanceCertificate() const { return own_.get(); }
    // The endpoints and logins offered.
    const UaServerSecurity& Security() const { return core_.Security(); }

private:
    OpcUaServer(TOpcItemServer& items, const OpcUaSettings& settings, const SettingsStore& store,
                const Clock& clock, UaServerConfig identity, const QString& pkiFolder);

    const Clock& clock_;
    IpAddress listenAddress_;
    quint16 port_;
    const std::shared_ptr<const UaKeyPair> own_;
    UaServer core_;
    std::unique_ptr<UaTcpTransport> transport_;
};
