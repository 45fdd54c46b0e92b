#pragma once

#include "IpAddress.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <functional>
#include <memory>

// A listening TCP socket that hands over the bare descriptors of the
// connections it accepts, for sockets served without QTcpSocket's buffers.
class UaListener final : public QObject {
public:
    explicit UaListener(QObject* parent = nullptr);
    ~UaListener() override;

    UaListener(const UaListener&) = delete;
    UaListener& operator=(const UaListener&) = delete;

    // False when the address cannot be bound; ErrorString says why. Port 0
    // takes any free port.
    bool Listen(const IpAddress& address, quint16 port);
    QString ErrorString() const { return error_; }
    // The port listened on; 0 when not listening.
    quint16 Port() const;
    // False after the system ran out of descriptors for a new connection:
    // waiting ones stay in the backlog until ResumeAccepting.
    bool IsAccepting() const;
    void ResumeAccepting();

    // A connection accepted, with the address it comes from.
    std::function<void(qintptr descriptor, const IpAddress& peer)> onConnection;

private:
    void AcceptWaiting();
    void Close();

    int descriptor_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QString error_;
};
