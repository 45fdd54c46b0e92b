#include "UaTcpTransport.h"

#include "QtPrinters.h"
#include "SampleItemServer.h"
#include "UaStatusCodes.h"
#include "UaTestClient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// A client over a real loopback socket to a transport on this thread.
struct SocketClient {
    explicit SocketClient(quint16 port) { socket.connectToHost(QHostAddress::LocalHost, port); }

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
