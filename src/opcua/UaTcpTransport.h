#pragma once

#include "Clock.h"
#include "UaConnection.h"
#include "UaListener.h"
#include "UaPeerRateLimit.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class UaSocket;

// Serves a UaServer over TCP on the event loop of the thread that owns it:
// the only place where sockets and the clock meet the protocol.
class UaTcpTransport final : public QObject {
    Q_OBJECT

public:
    UaTcpTransport(UaServer& server, const Clock& clock, QObject* parent = nullptr);
    ~UaTcpTransport() override;

    // False when the address cannot be bound; ErrorString says why.
    bool Listen(const IpAddress& address, quint16 port);
    QString ErrorString() const { return listener_.ErrorString(); }
    quint16 Port() const { return listener_.Port(); }
    int ConnectionCount() const { return static_cast<int>(connections_.size()); }

private:
    void Accept(qintptr descriptor, const IpAddress& peer);
    // False when the address opens connections faster than allowed.
    bool Admits(const IpAddress& peer, const QString& address);
    void Serve(UaSocket* socket);
    void Flush(UaSocket* socket, UaConnection& connection);
    // Answers the server gave outside a request's turn can be in any connection.
    void FlushAll();
    void Drop(UaSocket* socket);
    // Closes a connection that serves no client to make room for one from
    // newcomer (see UaLimits); false when every one serves a client.
    bool EvictIdle(const QString& newcomer);
    // Tells the peer the server has no room for it, then closes the socket.
    void Refuse(UaSocket* socket, const QString& reason);
    void CheckTimeouts();
    void ProcessTimers();
    // Wakes up when sampling or publishing is next due.
    void ArmTimer();

    UaServer& server_;
    const Clock& clock_;
    UaListener listener_;
    UaPeerRateLimit rates_;
    // What a connection refused for its address's rate hears.
    const QByteArray tooFast_;
    QTimer timeoutTimer_;
    QTimer publishTimer_;
    std::unordered_map<UaSocket*, std::unique_ptr<UaConnection>> connections_;
    // Closed connections whose last bytes a peer has not taken by the next check.
    std::unordered_set<UaSocket*> lingering_;
    // Every connection reads into it and hands the bytes on before the next read.
    std::vector<char> readBuffer_;
};
