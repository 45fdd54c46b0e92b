/*
 * Owns the tray icon and decides when it shows. The constructor shows it at once when a
 * notification area exists, and otherwise starts a half-second poll timer. Each Poll either shows
 * the icon and stops the timer or, once ten seconds have passed since construction, asks once for
 * the main window while polling goes on. Activations and clicked messages become
 * ShowWindowRequested, and messages are dropped until the icon is shown.
 */
#include "NotificationAreaIcon.h"

#include "Clock.h"
#include "FormIcons.h"
#include "Log.h"
#include "RunStatusText.h"
#include "TfrxResources.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

QString Text(const char* key, const char* defaultText)
{
    return Localize(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// Qt shows its icon as a StatusNotifierItem exactly when a watcher with a
// registered host is on the session bus.
bool StatusNotifierHostRegistered()
{
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus or a registered watcher there can be no StatusNotifierItem host, so no
    // property is queried.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(watcher))
        return false;
    QDBusInterface interface(watcher, QStringLiteral("/StatusNotifierWatcher"), watcher, bus);
    // A failed property read gives an invalid QVariant, which converts to false.
    return interface.property("IsStatusNotifierHostRegistered").toBool();
}

} // namespace

NotificationAreaIcon::Probes NotificationAreaIcon::DesktopProbes()
{
    return {&QSystemTrayIcon::isSystemTrayAvailable, &StatusNotifierHostRegistered};
}

NotificationAreaIcon::NotificationAreaIcon(const QIcon& icon, QMenu* menu, const Clock& clock,
                                           Probes probes, QObject* parent)
    : QObject(parent), clock_(clock), probes_(std::move(probes)),
      icon_(new QSystemTrayIcon(icon, this)), pollTimer_(new QTimer(this)), started_(clock.Now()),
      plainIcon_(icon)
{
    icon_->setContextMenu(menu);
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                // A double click always asks for the window. A single click asks only on hosts
                // that report nothing but single activations, where a double click never arrives.
                if (reason == QSystemTrayIcon::DoubleClick ||
                    (reason == QSystemTrayIcon::Trigger && singleActivation_))
                    emit ShowWindowRequested();
            });
    connect(icon_, &QSystemTrayIcon::messageClicked, this,
            &NotificationAreaIcon::ShowWindowRequested);
    pollTimer_->setInterval(PollInterval);
    connect(pollTimer_, &QTimer::timeout, this, &NotificationAreaIcon::Poll);
    // Shown at once: the timer is never started, so Poll is not called by it.
    if (probes_.areaAvailable()) {
        ShowIcon();
        return;
    }
    WriteLog(Text("qr0900", "Область уведомлений недоступна"));
    pollTimer_->start();
}

void NotificationAreaIcon::SetToolTip(const QString& text)
{
    icon_->setToolTip(text);
}

void NotificationAreaIcon::SetFailureMark(bool marked)
{
    // An unchanged mark leaves the icon alone. plainIcon_ keeps the unmarked picture, so clearing
    // the mark restores it exactly.
    if (marked == failureMarked_)
        return;
    failureMarked_ = marked;
    icon_->setIcon(marked ? WithFailureMark(plainIcon_) : plainIcon_);
}

void NotificationAreaIcon::ShowMessage(const QString& title, const QString& text,
                                       QSystemTrayIcon::MessageIcon kind)
{
    // Messages before the icon shows are dropped, not queued, and MessageShown is not emitted for
    // them.
    if (!shown_)
        return;
    icon_->showMessage(title, text, kind);
    emit MessageShown(title, text);
}

void NotificationAreaIcon::ShowDeliveryFailure(const QString& task, const QString& reply)
{
    ShowMessage(QStringLiteral("%1: %2").arg(task, DeliveryFailedText()), reply,
                QSystemTrayIcon::Critical);
}

void NotificationAreaIcon::Poll()
{
    // Poll is public, so a call after the icon is up returns without probing.
    if (shown_)
        return;
    if (probes_.areaAvailable()) {
        pollTimer_->stop();
        WriteLog(Text("qr0901", "Область уведомлений появилась, значок показан"));
        ShowIcon();
        return;
    }
    // With a 500 ms interval and a 10000 ms limit, roughly the twentieth poll asks for the window.
    // windowRequested_ keeps that to once, and the timer keeps running so a late area still gets
    // the icon.
    if (!windowRequested_ && clock_.Now() - started_ >= WindowAfter) {
        windowRequested_ = true;
        WriteLog(Text("qr0902", "Область уведомлений не появилась, показано главное окно"));
        emit ShowWindowRequested();
    }
}

void NotificationAreaIcon::ShowIcon()
{
    // Which kind of host it is gets probed when the icon is shown, since that host may have
    // appeared only now.
    singleActivation_ = probes_.singleActivationArea();
    icon_->show();
    shown_ = true;
}
