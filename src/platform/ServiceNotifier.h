#pragma once

#include <QObject>
#include <QString>
#include <chrono>

class QTimer;

// What a service manager learns of the run through $NOTIFY_SOCKET: ready,
// reloading, stopping, a one-line status, and the watchdog's pings while the
// main thread's event loop turns. Outside a service manager every call does
// nothing. Main-thread object.
class ServiceNotifier final : public QObject {
    Q_OBJECT

public:
    explicit ServiceNotifier(QObject* parent = nullptr);

    // Whether a service manager listens; the calls below are dropped otherwise.
    static bool Listening();

    void Ready(const QString& status);
    void Reloading();
    void Stopping();
    void Status(const QString& status);
    void Watchdog();

    // The service manager's watchdog time, zero when it watches nothing.
    static std::chrono::microseconds WatchdogTimeout();

    // Pings the watchdog at half its time from this thread's event loop, so
    // that a loop that hangs is what the manager notices. Nothing without a
    // watchdog.
    void StartWatchdog();

private:
    void Send(const QByteArray& state);

    QTimer* watchdogTimer_ = nullptr;
};
