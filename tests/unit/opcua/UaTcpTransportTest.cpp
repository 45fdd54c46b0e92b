#include "UaTcpTransport.h"

#include "FakeClock.h"
#include "QtPrinters.h"
#include "SampleItemServer.h"
#include "UaStatusCodes.h"
#include "UaTestClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// A client over a real loopback socket to a transport on this thread, from
// the loopback address given.
struct SocketClient {
    explicit SocketClient(quint16 port, const QHostAddress& from = QHostAddress::LocalHost)
    {
        socket.bind(from);
        socket.connectToHost(QHostAddress::LocalHost, port);
    }

    // The replies to one request; none when the server closed first.
    std::vector<UaTestClient::Reply> Exchange(const QByteArray& request)
    {
        socket.write(request);
        return Replies();
    }

    std::vector<UaTestClient::Reply> Replies()
    {
        std::vector<UaTestClient::Reply> replies;
        const QDeadlineTimer patience(10000); // a dead server must not hang the run
        while (replies.empty() && !patience.hasExpired() &&
               socket.state() != QAbstractSocket::UnconnectedState) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            replies = client.Receive(socket.readAll());
        }
        if (replies.empty())
            replies = client.Receive(socket.readAll());
        return replies;
    }

    // The one reply the server sends before it closes the connection.
    quint32 Goodbye()
    {
        const std::vector<UaTestClient::Reply> replies = Replies();
        if (replies.size() != 1 || replies[0].messageType != "ERR" || !Closed())
            return UaStatus::Good;
        return UaTestClient::ErrorOf(replies[0]);
    }

    // Waits until the server has closed the connection.
    bool Closed()
    {
        const QDeadlineTimer patience(10000);
        while (socket.state() != QAbstractSocket::UnconnectedState && !patience.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        return socket.state() == QAbstractSocket::UnconnectedState;
    }

    QTcpSocket socket;
    UaTestClient client;
};

// Runs the event loop until the transport holds that many connections.
bool UntilConnections(const UaTcpTransport& transport, int count)
{
    const QDeadlineTimer patience(10000);
    while (transport.ConnectionCount() != count && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return transport.ConnectionCount() == count;
}

QByteArray GetEndpoints(UaTestClient& client)
{
    return client.Request(UaId::GetEndpointsRequest, [](UaBinaryEncoder& e) {
        e.WriteString(QStringLiteral("opc.tcp://127.0.0.1:4840"));
        e.WriteArrayLength(0); // locale ids
        e.WriteArrayLength(0); // profile URIs
    });
}

} // namespace

// With every session taken a further channel still serves discovery, and a
// connection that gives way to a newer one hears why before it closes.
TEST(UaTcpTransportTest, OneChannelMoreThanSessionsAndAnErrorBeforeEveryClose)
{
    int argc = 1;
    char name[] = "unit_opcua";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    SampleItemServer items;
    UaLimits limits;
    limits.maxSessions = 1;
    limits.maxSecureChannels = 1;
    UaServer server(UaServerConfig{}, items, TheSystemClock().Now(), limits);
    EXPECT_EQ(server.Limits().maxSecureChannels, 2);
    UaTcpTransport transport(server, TheSystemClock());
    ASSERT_TRUE(transport.Listen(IpAddress::LocalHost(), 0));

    SocketClient busy(transport.Port());
    ASSERT_EQ(busy.Exchange(busy.client.Hello()).at(0).messageType, "ACK");
    ASSERT_EQ(busy.Exchange(busy.client.Open()).at(0).messageType, "OPN");
    ASSERT_EQ(UaTestClient::ResultOf(busy.Exchange(busy.client.CreateSession()).at(0)),
              UaStatus::Good);
    ASSERT_EQ(UaTestClient::ResultOf(busy.Exchange(busy.client.ActivateSession()).at(0)),
              UaStatus::Good);

    SocketClient discovering(transport.Port());
    ASSERT_EQ(discovering.Exchange(discovering.client.Hello()).at(0).messageType, "ACK");
    ASSERT_EQ(discovering.Exchange(discovering.client.Open()).at(0).messageType, "OPN");
    const auto endpoints = discovering.Exchange(GetEndpoints(discovering.client));
    ASSERT_EQ(endpoints.size(), 1u);
    EXPECT_EQ(UaTestClient::TypeOf(endpoints[0]), UaId::GetEndpointsResponse);
    EXPECT_EQ(
        UaTestClient::ResultOf(discovering.Exchange(discovering.client.CreateSession()).at(0)),
        UaStatus::BadTooManySessions);

    // Every place taken: the connection without an activated session makes room.
    SocketClient newer(transport.Port());
    const auto goodbye = discovering.Replies();
    ASSERT_EQ(goodbye.size(), 1u);
    EXPECT_EQ(goodbye[0].messageType, "ERR");
    EXPECT_EQ(UaTestClient::ErrorOf(goodbye[0]), UaStatus::BadTcpNotEnoughResources);
    EXPECT_TRUE(discovering.Closed());
    EXPECT_EQ(newer.Exchange(newer.client.Hello()).at(0).messageType, "ACK");
    EXPECT_EQ(busy.socket.state(), QAbstractSocket::ConnectedState);
}

// A peer that opens connection after connection makes room with its own, and
// beyond its burst is refused as it connects, while a client of another
// address completes its handshake. Both are loopback addresses here, counted
// apart as the server counts the addresses of a network.
TEST(UaTcpTransportTest, AChurningAddressCrowdsOutNoClientOfAnother)
{
    int argc = 1;
    char name[] = "unit_opcua";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    FakeClock clock(TheSystemClock().Now());
    SampleItemServer items;
    UaLimits limits;
    limits.maxSessions = 1;
    limits.maxSecureChannels = 2;
    limits.connectionBurstPerPeer = 3;
    limits.limitLoopbackConnections = true;
    UaServer server(UaServerConfig{}, items, clock.Now(), limits);
    UaTcpTransport transport(server, clock);
    ASSERT_TRUE(transport.Listen(IpAddress::LocalHost(), 0));

    // Halfway to a session, the client's connection is the oldest one that serves no client.
    SocketClient client(transport.Port(), QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_EQ(client.Exchange(client.client.Hello()).at(0).messageType, "ACK");
    ASSERT_EQ(client.Exchange(client.client.Open()).at(0).messageType, "OPN");
    clock.Advance(std::chrono::milliseconds(1));

    std::vector<std::unique_ptr<SocketClient>> churn;
    churn.push_back(std::make_unique<SocketClient>(transport.Port()));
    ASSERT_TRUE(UntilConnections(transport, 2));
    for (int i = 1; i < limits.connectionBurstPerPeer; ++i) {
        SCOPED_TRACE(i);
        churn.push_back(std::make_unique<SocketClient>(transport.Port()));
        EXPECT_EQ(churn[i - 1]->Goodbye(), UaStatus::BadTcpNotEnoughResources);
    }
    // Beyond the burst: refused at once, and the churner's last one stays.
    for (int i = 0; i < 2; ++i) {
        SocketClient refused(transport.Port());
        EXPECT_EQ(refused.Goodbye(), UaStatus::BadTcpNotEnoughResources);
    }
    EXPECT_EQ(churn.back()->socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(transport.ConnectionCount(), 2);

    EXPECT_EQ(UaTestClient::ResultOf(client.Exchange(client.client.CreateSession()).at(0)),
              UaStatus::Good);
    EXPECT_EQ(UaTestClient::ResultOf(client.Exchange(client.client.ActivateSession()).at(0)),
              UaStatus::Good);

    // A refill later the churner has a connection again, in place of its own.
    clock.Advance(limits.connectionRefillPerPeer);
    SocketClient later(transport.Port());
    EXPECT_EQ(churn.back()->Goodbye(), UaStatus::BadTcpNotEnoughResources);
    EXPECT_EQ(later.Exchange(later.client.Hello()).at(0).messageType, "ACK");
    EXPECT_EQ(client.socket.state(), QAbstractSocket::ConnectedState);

    // One report for the refusals, not one each.
    EXPECT_EQ(items.events.filter(QStringLiteral("refused connections")),
              QStringList{QStringLiteral("refused connections from 127.0.0.1")});
}

// A newcomer without connections of its own to give takes the place of one of
// the address that holds the most, not of the oldest: that is the client on its
// way to a session, while the churner's are all newer.
TEST(UaTcpTransportTest, ANewcomerMakesRoomAtTheAddressHoldingTheMostIdleConnections)
{
    int argc = 1;
    char name[] = "unit_opcua";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    FakeClock clock(TheSystemClock().Now());
    SampleItemServer items;
    UaLimits limits;
    limits.maxSessions = 2;
    limits.maxSecureChannels = 3;
    UaServer server(UaServerConfig{}, items, clock.Now(), limits);
    UaTcpTransport transport(server, clock);
    ASSERT_TRUE(transport.Listen(IpAddress::LocalHost(), 0));

    SocketClient client(transport.Port(), QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_EQ(client.Exchange(client.client.Hello()).at(0).messageType, "ACK");
    ASSERT_EQ(client.Exchange(client.client.Open()).at(0).messageType, "OPN");
    // The churner's connections are as far as the client's: each has its channel.
    clock.Advance(std::chrono::seconds(1));
    SocketClient first(transport.Port());
    ASSERT_EQ(first.Exchange(first.client.Hello()).at(0).messageType, "ACK");
    ASSERT_EQ(first.Exchange(first.client.Open()).at(0).messageType, "OPN");
    clock.Advance(std::chrono::seconds(1));
    SocketClient second(transport.Port());
    ASSERT_EQ(second.Exchange(second.client.Hello()).at(0).messageType, "ACK");
    ASSERT_EQ(second.Exchange(second.client.Open()).at(0).messageType, "OPN");

    SocketClient newcomer(transport.Port(), QHostAddress(QStringLiteral("127.0.0.3")));
    EXPECT_EQ(first.Goodbye(), UaStatus::BadTcpNotEnoughResources);
    EXPECT_EQ(newcomer.Exchange(newcomer.client.Hello()).at(0).messageType, "ACK");
    EXPECT_EQ(second.socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(UaTestClient::ResultOf(client.Exchange(client.client.CreateSession()).at(0)),
              UaStatus::Good);
    EXPECT_EQ(UaTestClient::ResultOf(client.Exchange(client.client.ActivateSession()).at(0)),
              UaStatus::Good);
}
