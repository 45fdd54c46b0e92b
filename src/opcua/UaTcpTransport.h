#pragma once

#include "Clock.h"
#include "UaConnection.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <memory>
#include <unordered_map>
#include <unordered_set>

class QTcpSocket;

// Serves a UaServer over TCP on the event loop of the thread that owns it:
// the only place where sockets and the clock meet the protocol.
class UaTcpTransport final : public QObject {
    Q_OBJECT

public:
    UaTcpTransport(UaServer& server, const Clock& clock, QObject* parent = nullptr);
    ~UaTcpTransport() override;

    // False when the address cannot be bound; ErrorString says why.
    bool Listen(const QHostAddress& address, quint16 port);
    QString ErrorString() const { return listener_.errorString(); }
    quint16 Port() const { return listener_.serverPort(); }
    int ConnectionCount() const { return static_cast<int>(connections_.size()); }

private:
    void Accept();
    void Serve(QTcpSocket* socket);
    void Flush(QTcpSocket* socket, UaConnection& connection);
    // Answers the server gave outside a request's turn can be in any connection.
    void FlushAll();
    void Drop(QTcpSocket* socket);
    // Closes the oldest connection that serves no client; false when every one does.
    bool EvictIdle();
    // Tells the peer the server has no room for it, then closes the socket.
    void Refuse(QTcpSocket* socket, const QString& reason);
    void CheckTimeouts();
    void ProcessTimers();
    // Wakes up when sampling or publishing is next due.
    void ArmTimer();

    UaServer& server_;
    const Clock& clock_;
    QTcpServer listener_;
    QTimer timeoutTimer_;
    QTimer publishTimer_;
    std::unordered_map<QTcpSocket*, std::unique_ptr<UaConnection>> connections_;
    // Closed connections whose last bytes a peer has not taken by the next check.
    std::unordered_set<QTcpSocket*> lingering_;
};
