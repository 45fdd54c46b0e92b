#include "UaTcpTransport.h"

#include "UaSocket.h"
#include "UaStatusCodes.h"
#include "UaTcpLayer.h"

#include <QHash>
#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace {

// Bytes taken from the system per read; a flooding peer meets TCP's own
// back-pressure between reads instead of our memory.
constexpr qsizetype ReadChunk = 64 * 1024;
// A peer that does not read its answers gets no more of them until it does.
constexpr qsizetype MaxUnsentBytes = 16 * 1024 * 1024;
constexpr std::chrono::milliseconds TimeoutCheckInterval{1000};

} // namespace

UaTcpTransport::UaTcpTransport(UaServer& server, const Clock& clock, QObject* parent)
    : QObject(parent), server_(server), clock_(clock),
      rates_(server.Limits().connectionBurstPerPeer, server.Limits().connectionRefillPerPeer),
      tooFast_(EncodeError(UaStatus::BadTcpNotEnoughResources,
                           QStringLiteral("too many connections from this address"))),
      readBuffer_(ReadChunk)
{
    listener_.onConnection = [this](qintptr descriptor, const IpAddress& peer) {
        Accept(descriptor, peer);
    };
    connect(&timeoutTimer_, &QTimer::timeout, this, &UaTcpTransport::CheckTimeouts);
    timeoutTimer_.start(TimeoutCheckInterval);
    publishTimer_.setSingleShot(true);
    publishTimer_.setTimerType(Qt::PreciseTimer);
    connect(&publishTimer_, &QTimer::timeout, this, &UaTcpTransport::ProcessTimers);
    // Logins answered once their password is checked.
    server_.OnLaterAnswers([this] { FlushAll(); });
}

UaTcpTransport::~UaTcpTransport()
{
    server_.OnLaterAnswers({});
    for (auto& [socket, connection] : connections_) {
        socket->disconnect(this);
        delete socket;
    }
}

bool UaTcpTransport::Listen(const IpAddress& address, quint16 port)
{
    return listener_.Listen(address, port);
}

void UaTcpTransport::Accept(qintptr descriptor, const IpAddress& peer)
{
    const QString address = peer.ToString();
    if (!Admits(peer, address)) {
        UaSocket::SendAndClose(descriptor, tooFast_);
        return;
    }
    auto* socket = new UaSocket(descriptor, this);
    // A connection carries at most one channel: more than channels allowed
    // cannot be served, unless one that serves no client gives way.
    if (ConnectionCount() >= server_.Limits().maxSecureChannels && !EvictIdle(address)) {
        Refuse(socket, QStringLiteral("too many connections"));
        return;
    }
    connections_.emplace(socket, std::make_unique<UaConnection>(server_, clock_.Now(), address));
    connect(socket, &UaSocket::readyRead, this, [this, socket] { Serve(socket); });
    connect(socket, &UaSocket::drained, this, [socket] { socket->SetReading(true); });
    connect(socket, &UaSocket::disconnected, this, [this, socket] { Drop(socket); });
}

void UaTcpTransport::Serve(UaSocket* socket)
{
    const auto found = connections_.find(socket);
    if (found == connections_.end())
        return;
    const qsizetype received = socket->Receive(readBuffer_.data(), ReadChunk);
    if (received > 0) {
        found->second->ReceiveData(QByteArrayView(readBuffer_.data(), received), clock_.Now());
        FlushAll();
    }
    ArmTimer();
}

void UaTcpTransport::Flush(UaSocket* socket, UaConnection& connection)
{
    socket->Send(connection.TakeBytesToSend());
    if (socket->BytesToWrite() >= MaxUnsentBytes)
        socket->SetReading(false);
    // Sends what is queued, then closes.
    if (connection.IsClosed())
        socket->CloseAfterSending();
}

void UaTcpTransport::FlushAll()
{
    for (auto& [socket, connection] : connections_)
        Flush(socket, *connection);
}

void UaTcpTransport::Drop(UaSocket* socket)
{
    // The connection's end can close sessions whose answers wait in other connections.
    connections_.erase(socket);
    lingering_.erase(socket);
    socket->deleteLater();
    FlushAll();
    ArmTimer();
}

bool UaTcpTransport::Admits(const IpAddress& peer, const QString& address)
{
    if (peer.IsLoopback() && !server_.Limits().limitLoopbackConnections)
        return true;
    switch (rates_.Admit(address, clock_.Now())) {
    case UaPeerRateLimit::Verdict::Admitted:
        return true;
    case UaPeerRateLimit::Verdict::FirstRefused:
        server_.Items().ConnectionsRefused(address);
        return false;
    case UaPeerRateLimit::Verdict::Refused:
        break;
    }
    return false;
}

bool UaTcpTransport::EvictIdle(const QString& newcomer)
{
    std::unordered_map<QString, int> idlePerPeer;
    for (const auto& [socket, connection] : connections_) {
        if (connection->Idle())
            ++idlePerPeer[connection->Peer()];
    }
    // A churning address makes room with its own connections: a client of
    // another address that is still on its way to a session keeps its place.
    const auto rank = [&](const UaConnection& connection) {
        return std::tuple(connection.Peer() != newcomer, -idlePerPeer.at(connection.Peer()),
                          connection.HasChannel(), connection.AcceptedAt());
    };
    auto victim = connections_.end();
    for (auto candidate = connections_.begin(); candidate != connections_.end(); ++candidate) {
        if (candidate->second->Idle() &&
            (victim == connections_.end() || rank(*candidate->second) < rank(*victim->second)))
            victim = candidate;
    }
    if (victim == connections_.end())
        return false;
    UaSocket* socket = victim->first;
    connections_.erase(victim);
    lingering_.erase(socket);
    Refuse(socket, QStringLiteral("connection gave way to a newer one"));
    FlushAll();
    ArmTimer();
    return true;
}

void UaTcpTransport::Refuse(UaSocket* socket, const QString& reason)
{
    socket->disconnect(this);
    connect(socket, &UaSocket::disconnected, socket, &QObject::deleteLater);
    socket->Send(EncodeError(UaStatus::BadTcpNotEnoughResources, reason));
    socket->CloseAfterSending();
    // A peer that takes nothing cannot hold the socket: it goes at the next check at most.
    QTimer::singleShot(TimeoutCheckInterval, socket, [socket] { socket->Abort(); });
}

void UaTcpTransport::CheckTimeouts()
{
    // Descriptors a closed connection gave back can take the ones that waited meanwhile.
    listener_.ResumeAccepting();
    const SystemTimePoint now = clock_.Now();
    for (const UaPeerRateLimit::Calmed& calmed : rates_.Forget(now))
        server_.Items().ConnectionsAdmittedAgain(calmed.peer, calmed.refused);
    server_.CheckTimeouts(now);
    server_.ProcessTimers(now);
    for (auto& [socket, connection] : connections_) {
        if (connection->IsClosed()) {
            // A peer that does not read cannot keep a closed connection open.
            if (!lingering_.insert(socket).second)
                socket->Abort();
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
