#pragma once

#include "DateTime.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <chrono>
#include <functional>

class Clock;
class QMenu;
class QTimer;

// The program's icon in the notification area, kept reachable on every
// desktop. A notification area that does not exist yet (the panel starts
// after the program at logon) is waited for: the icon shows as soon as one
// appears, and when none has appeared after a while the main window is asked
// for, so that the user can always reach the program. Which of the two
// happened is logged. It also carries the program's passing messages;
// clicking one asks for the main window.
class NotificationAreaIcon final : public QObject {
    Q_OBJECT

public:
    struct Probes {
        // Whether a notification area exists now.
        std::function<bool()> areaAvailable;
        // Whether it reports only single activations (StatusNotifierItem
        // hosts); XEmbed trays also report double clicks.
        std::function<bool()> singleActivationArea;
    };
    // The probes of the running desktop.
    static Probes DesktopProbes();

    static constexpr std::chrono::milliseconds PollInterval{500};
    static constexpr std::chrono::milliseconds WindowAfter{10000};

    NotificationAreaIcon(const QIcon& icon, QMenu* menu, const Clock& clock,
                         Probes probes = DesktopProbes(), QObject* parent = nullptr);

    // The icon; it is shown only while a notification area exists.
    QSystemTrayIcon* Icon() const { return icon_; }
    bool Shown() const { return shown_; }
    void SetToolTip(const QString& text);
    // Marks the icon: runs failed that the user has not seen.
    void SetFailureMark(bool marked);
    bool FailureMarked() const { return failureMarked_; }
    // A passing message beside the icon; nothing while the icon is not shown.
    void ShowMessage(const QString& title, const QString& text, QSystemTrayIcon::MessageIcon kind);

    // One look at the desktop; a timer calls it until the icon is shown.
    void Poll();

signals:
    // The user activated the icon, or no notification area appeared in time.
    void ShowWindowRequested();
    // A message was handed to the desktop (what the user sees, for tests).
    void MessageShown(const QString& title, const QString& text);

private:
    void ShowIcon();

    const Clock& clock_;
    Probes probes_;
    QSystemTrayIcon* icon_;
    QTimer* pollTimer_;
    SystemTimePoint started_;
    bool shown_ = false;
    bool windowRequested_ = false;
    bool singleActivation_ = false;
    QIcon plainIcon_;
    bool failureMarked_ = false;
};
