#pragma once

#include <QTcpServer>
#include <functional>

// Accepts connections and hands over their bare descriptors, for sockets
// that are served without QTcpSocket's buffers.
class UaListener final : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

    std::function<void(qintptr descriptor)> onConnection;

protected:
    void incomingConnection(qintptr descriptor) override { onConnection(descriptor); }
};
