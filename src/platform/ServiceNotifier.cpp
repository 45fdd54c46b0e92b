#include "ServiceNotifier.h"

#include <QTimer>
#include <algorithm>
#include <systemd/sd-daemon.h>

namespace {

// A status is one line of the manager's display.
QByteArray StatusLine(const QString& status)
{
    QString line = status;
    line.replace(u'\n', u' ');
    return "STATUS=" + line.toUtf8();
}

} // namespace

ServiceNotifier::ServiceNotifier(QObject* parent) : QObject(parent)
{}

bool ServiceNotifier::Listening()
{
    return !qEnvironmentVariableIsEmpty("NOTIFY_SOCKET");
}

void ServiceNotifier::Ready(const QString& status)
{
    Send("READY=1\n" + StatusLine(status));
}

void ServiceNotifier::Reloading()
{
    Send("RELOADING=1");
}

void ServiceNotifier::Stopping()
{
    Send("STOPPING=1");
}

void ServiceNotifier::Status(const QString& status)
{
    Send(StatusLine(status));
}

void ServiceNotifier::Watchdog()
{
    Send("WATCHDOG=1");
}

std::chrono::microseconds ServiceNotifier::WatchdogTimeout()
{
    uint64_t microseconds = 0;
    // Checks that $WATCHDOG_PID names this process, not the one that started it.
    if (sd_watchdog_enabled(0, &microseconds) <= 0)
        return {};
    return std::chrono::microseconds(microseconds);
}

void ServiceNotifier::StartWatchdog()
{
    const auto timeout = WatchdogTimeout();
    if (timeout.count() == 0 || watchdogTimer_)
        return;
    watchdogTimer_ = new QTimer(this);
    watchdogTimer_->setInterval(
        std::max(std::chrono::milliseconds(1),
                 std::chrono::duration_cast<std::chrono::milliseconds>(timeout / 2)));
    connect(watchdogTimer_, &QTimer::timeout, this, &ServiceNotifier::Watchdog);
    watchdogTimer_->start();
    Watchdog();
}

void ServiceNotifier::Send(const QByteArray& state)
{
    if (Listening())
        sd_notify(0, state.constData());
}
