#pragma once

#include "OpcServerRegistration.h"
#include "TaskvaneOpc.h"
#include "UaServerConfig.h"

#include <memory>

class Clock;
class OpcUaServer;
class QTimer;
class SettingsStore;

// The program's OPC server: the item server, which exists for the whole run,
// and the OPC UA server over it, which listens from Start to Stop.
//
// Create it first thing in main(): the vendor (qr0172) and description
// (qr0658) texts are taken at construction, before any language file is
// loaded. A second module in the process throws std::logic_error.
class OpcServerModule {
public:
    // identity: everything but the vendor and the description, which the module sets.
    explicit OpcServerModule(UaServerConfig identity = {});
    ~OpcServerModule();
    OpcServerModule(const OpcServerModule&) = delete;
    OpcServerModule& operator=(const OpcServerModule&) = delete;

    TaskvaneOpc& ItemServer() { return items_; }
    const UaServerConfig& Identity() const { return identity_; }
    // What registration writes: the identity, the endpoint the settings name
    // and the running executable.
    OpcServerRegistration Registration(const SettingsStore& settings) const;

    // Listens where the settings say, once TagsList exists. False, with a log
    // record, when it cannot; the program runs on without clients.
    bool Start(const SettingsStore& settings, const Clock& clock);
    // Ends every session (each client is logged as disconnected and the
    // clients-connected hook is told) and stops listening. Call it before the
    // tasks are freed, so that no request reaches them.
    void Stop();
    // The port listened on; 0 when not listening.
    quint16 Port() const;

private:
    UaServerConfig identity_;
    TaskvaneOpc items_;
    std::unique_ptr<OpcUaServer> server_;
    std::unique_ptr<QTimer> refusalSummaries_;
};
