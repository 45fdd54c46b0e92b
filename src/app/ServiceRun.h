#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class Planner;
class ServiceNotifier;
class SessionSignals;

// What the program does as a service beyond the desktop program's run: it
// tells the service manager how the run goes (ready, a status line, the
// watchdog's pings, reloading, stopping) and reads the configuration anew on
// SIGHUP and for "taskvane-admin reload". Main-thread object.
class ServiceRun final : public QObject {
    Q_OBJECT

public:
    ServiceRun(Planner& planner, SessionSignals& sessionSignals, QObject* parent = nullptr);

    // The Planner runs: the manager learns that the service is ready, and its
    // watchdog is pinged from the event loop from now on.
    void Ready();
    // The event loop has ended; what remains is the orderly shutdown.
    void Stopping();

    // Reads the configuration file anew for requester (for the log); a file
    // that cannot be read keeps the running tasks. The answer for the admin tool.
    QByteArray Reload(const QString& requester);

private:
    void UpdateStatus();

    Planner& planner_;
    ServiceNotifier* notifier_;
};
