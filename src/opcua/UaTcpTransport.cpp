#include "UaTcpTransport.h"

#include "UaStatusCodes.h"
#include "UaTcpLayer.h"

#include <QTcpSocket>
#include <algorithm>

namespace {

// Qt stops taking bytes from the kernel past this, so a flooding peer meets
// TCP's own back-pressure instead of our memory.
constexpr qint64 SocketReadBuffer = 1024 * 1024;
// A peer that does not read its answers gets no more of them until it does.
constexpr qint64 MaxUnsentBytes = 16 * 1024 * 1024;
constexpr std::chrono::milliseconds TimeoutCheckInterval{1000};

} // namespace

UaTcpTransport::UaTcpTransport(UaServer& server, const Clock& clock, QObject* parent)
    : QObject(parent), server_(server), clock_(clock)
{
    connect(&listener_, &QTcpServer::newConnection, this, &UaTcpTransport::Accept);
    connect(&timeoutTimer_, &QTimer::timeout, this, &UaTcpTransport::CheckTimeouts);
    timeoutTimer_.start(TimeoutCheckInterval);
    publishTimer_.setSingleShot(true);
    publishTimer_.setTimerType(Qt::PreciseTimer);
    connect(&publishTimer_, &QTimer::timeout, this, &UaTcpTransport::ProcessTimers);
}

UaTcpTransport::~UaTcpTransport()
{
    listener_.close();
    for (auto& [socket, connection] : connections_) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
}

bool UaTcpTransport::Listen(const QHostAddress& address, quint16 port)
{
    return listener_.listen(address, port);
}

void UaTcpTransport::Accept()
{
    while (QTcpSocket* socket = listener_.nextPendingConnection()) {
        // A connection carries at most one channel: more than channels allowed
        // cannot be served, unless one that serves no client gives way.
        if (ConnectionCount() >= server_.Limits().maxSecureChannels && !EvictIdle()) {
            Refuse(socket, QStringLiteral("too many connections"));
            continue;
        }
        socket->setReadBufferSize(SocketReadBuffer);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        connections_.emplace(socket, std::make_unique<UaConnection>(
                                         server_, clock_.Now(), socket->peerAddress().toString()));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Serve(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { Serve(socket); });
        // Queued: a close seen while the connection is being served must not end it under us.
        connect(
            socket, &QTcpSocket::disconnected, this, [this, socket] { Drop(socket); },
            Qt::QueuedConnection);
        Serve(socket);
    }
}

void UaTcpTransport::Serve(QTcpSocket* socket)
{
    const auto found = connections_.find(socket);
    if (found == connections_.end())
        return;
    UaConnection& connection = *found->second;
    while (!connection.IsClosed() && socket->bytesAvailable() > 0 &&
           socket->bytesToWrite() < MaxUnsentBytes) {
        const QByteArray data = socket->read(SocketReadBuffer);
        connection.ReceiveData(data, clock_.Now());
        FlushAll();
    }
    ArmTimer();
}

void UaTcpTransport::Flush(QTcpSocket* socket, UaConnection& connection)
{
    const QByteArray output = connection.TakeBytesToSend();
    if (!output.isEmpty())
        socket->write(output);
    // Sends what is queued, then closes.
    if (connection.IsClosed())
        socket->disconnectFromHost();
}

void UaTcpTransport::FlushAll()
{
    for (auto& [socket, connection] : connections_)
        Flush(socket, *connection);
}

void UaTcpTransport::Drop(QTcpSocket* socket)
{
    // The connection's end can close sessions whose answers wait in other connections.
    connections_.erase(socket);
    lingering_.erase(socket);
    socket->deleteLater();
    FlushAll();
    ArmTimer();
}

bool UaTcpTransport::EvictIdle()
{
    const auto oldestIdle = std::min_element(
        connections_.begin(), connections_.end(), [](const auto& a, const auto& b) {
            if (a.second->Idle() != b.second->Idle())
                return a.second->Idle();
            return a.second->AcceptedAt() < b.second->AcceptedAt();
        });
    if (oldestIdle == connections_.end() || !oldestIdle->second->Idle())
        return false;
    QTcpSocket* socket = oldestIdle->first;
    connections_.erase(oldestIdle);
    lingering_.erase(socket);
    Refuse(socket, QStringLiteral("connection gave way to a newer one"));
    FlushAll();
    ArmTimer();
    return true;
}

void UaTcpTransport::Refuse(QTcpSocket* socket, const QString& reason)
{
    socket->disconnect(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    socket->write(EncodeError(UaStatus::BadTcpNotEnoughResources, reason));
    socket->disconnectFromHost();
    // A peer that takes nothing cannot hold the socket: it goes at the next check at most.
    QTimer::singleShot(TimeoutCheckInterval, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
}

void UaTcpTransport::CheckTimeouts()
{
    const SystemTimePoint now = clock_.Now();
    server_.CheckTimeouts(now);
    server_.ProcessTimers(now);
    for (auto& [socket, connection] : connections_) {
        if (connection->IsClosed()) {
            // A peer that does not read cannot keep a closed connection open.
            if (!lingering_.insert(socket).second)
                socket->abort();
            continue;
        }
        connection->CheckTimeouts(now);
    }
    FlushAll();
    ArmTimer();
}

void UaTcpTransport::ProcessTimers()
{
    server_.ProcessTimers(clock_.Now());
    FlushAll();
    ArmTimer();
}

void UaTcpTransport::ArmTimer()
{
    const std::optional<SystemTimePoint> deadline = server_.NextDeadline();
    if (!deadline) {
        publishTimer_.stop();
        return;
    }
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - clock_.Now());
    publishTimer_.start(std::max(wait, std::chrono::milliseconds(0)));
}
