#pragma once

#include <QObject>

class QSocketNotifier;

// Whom the signals come from: the user's session, or a service manager.
enum class SignalMeaning {
    Desktop,
    Service,
};

// Tells the thread that created this object how the run is to end.
// On the desktop: OrderlyEndRequested for SIGINT (Ctrl+C) or SIGHUP (the
// starting terminal was closed), which end the program in order;
// SessionEnding when the user's session really ends: SIGTERM, or the session
// manager's final request, which reaches the application as a Quit event from
// the window system. The session manager's earlier question
// (QGuiApplication::commitDataRequest) can still be cancelled by the user and
// is no end at all. As a service: SIGTERM (the manager's stop) and SIGINT are
// the orderly end, SIGHUP asks to read the configuration anew.
class SessionSignals final : public QObject {
    Q_OBJECT

public:
    explicit SessionSignals(SignalMeaning meaning = SignalMeaning::Desktop,
                            QObject* parent = nullptr);
    ~SessionSignals() override;

    // Ends the application's event loop for the program's own reasons,
    // without a Quit event: every Quit is the session manager's.
    static void QuitEventLoop();

signals:
    void OrderlyEndRequested();
    void SessionEnding();
    void ReloadRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadSignal();

    SignalMeaning meaning_;
    QSocketNotifier* notifier_ = nullptr;
};
