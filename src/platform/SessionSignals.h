#pragma once

#include <QObject>

class QSocketNotifier;

// Turns the process signals that end a run into Qt signals on the thread that
// created this object: SIGINT (Ctrl+C in the starting terminal) asks for the
// orderly shutdown; SIGTERM and SIGHUP mean the user's session is ending.
class SessionSignals final : public QObject {
    Q_OBJECT

public:
    explicit SessionSignals(QObject* parent = nullptr);
    ~SessionSignals() override;

signals:
    void InterruptRequested();
    void SessionEnding();

private:
    void ReadSignal();

    QSocketNotifier* notifier_ = nullptr;
};
