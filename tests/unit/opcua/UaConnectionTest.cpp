/*
 * Drives a UaConnection, and the UaServer behind it, through raw OPC UA binary bytes built by
 * UaTestClient, then decodes what the connection sends back. The fixture holds the shared state:
 * the client, the connection, the server, the limits, the clock `now` and the item server's
 * `items.events` log. Tests move `now` by hand and call CheckTimeouts, so every deadline is
 * checked exactly at its edge. Tests that need other limits or security set them before the first
 * Connect, Exchange or Peer, or build a new server before connecting again.
 */
#include "QtPrinters.h"
#include "UaServerFixture.h"
#include "UaStatusCodes.h"

#include <QtEndian>
#include <cmath>
#include <functional>

namespace {

using namespace std::chrono_literals;

// Plain tests on the shared server fixture.
class UaConnectionTest : public UaServerFixture {};

// Parameterised by the piece size that the fixture's exchanges use.
class UaConnectionFeedingTest : public UaServerFixture,
                                public ::testing::WithParamInterface<qsizetype> {};

// Builds one transport chunk by hand: the 4-byte type, a 4-byte little-endian size, then the
// payload.
QByteArray Chunk(const char* type, const QByteArray& payload, quint32 declaredSize = 0)
{
    // Takes exactly four bytes of `type`, so it must have at least four characters.
    QByteArray out(type, 4);
    out.append(4, '\0');
    // A zero declaredSize means "compute it": the 8 header bytes plus the payload, so
    // Chunk("HELF", QByteArray(10, '\0')) declares 18. Any other value is written as given, which
    // lets a chunk lie about its size (Chunk("HELF", {}, 3) claims less than its own header). An
    // explicit size of zero therefore cannot be declared.
    qToLittleEndian(declaredSize ? declaredSize : quint32(8 + payload.size()), out.data() + 4);
    return out + payload;
}

} // namespace

// Whole, byte by byte, and in pieces that cut chunks and headers anywhere.
TEST_P(UaConnectionFeedingTest, ASessionReadsAndWritesHoweverTheBytesArrive)
{
    // Set before Connect, so the handshake and session setup are split in the same way as the
    // write and the read.
    pieceSize = GetParam();
    Connect();
    const auto written = StatusResults(
        Call(client.Write({{Item(QStringLiteral("Задача 1.Path")),
                            UaVariant::Scalar(UaType::String, QStringLiteral("D:/новый.fr3"))}})));
    // One Good status per written item.
    EXPECT_EQ(written, std::vector<quint32>{UaStatus::Good});
    const UaDataValue value = ReadOne(Item(QStringLiteral("Задача 1.Path")), UaAttribute::Value);
    EXPECT_TRUE(value.value == UaVariant::Scalar(UaType::String, QStringLiteral("D:/новый.fr3")));
    EXPECT_EQ(UaTestClient::ResultOf(Call(client.CloseSession())), UaStatus::Good);
    // Closing the channel is answered with nothing at all.
    EXPECT_TRUE(Exchange(client.Close()).empty());
    EXPECT_TRUE(connection->IsClosed());
}

// 0 feeds each message whole, 1 byte by byte; 7 and 4000 split chunks and headers at points that
// do not line up with them.
INSTANTIATE_TEST_SUITE_P(Pieces, UaConnectionFeedingTest, ::testing::Values(0, 1, 7, 4000));

TEST_F(UaConnectionTest, LongRequestsAndResponsesTravelInSeveralChunks)
{
    Connect();
    // 2000 reads of the same item make a request far larger than one chunk.
    std::vector<std::pair<UaNodeId, UaAttribute>> nodes(
        2000, {Item(QStringLiteral("Задача 1.Path")), UaAttribute::Value});
    // Each request chunk carries at most 8192 - 24 bytes of a request.
    UaTestClient::Reply reply;
    // The last argument caps each request chunk's body, forcing the request to be split.
    const QByteArray request = client.Request(
        UaId::ReadRequest,
        [&](UaBinaryEncoder& e) {
            e.WriteDouble(0);
            e.WriteUInt32(3);
            // Every entry is encoded by hand from node.first with the same fixed fields;
            // node.second is not used here.
            e.WriteArrayLength(static_cast<qsizetype>(nodes.size()));
            for (const auto& node : nodes) {
                e.WriteNodeId(node.first);
                e.WriteUInt32(13);
                e.WriteString({});
                e.WriteQualifiedName({});
            }
        },
        8192 - 24);
    // Only the non-final chunks are of type MSGC, so more than three means the request spans at
    // least five chunks.
    EXPECT_GT(request.count("MSGC"), 3);
    const auto results = ReadResults(Call(request));
    ASSERT_EQ(results.size(), nodes.size());
    // The item still holds its starting value, as nothing in this test writes it.
    EXPECT_TRUE(results.back().value ==
                UaVariant::Scalar(UaType::String, QStringLiteral("C:/отчет.fr3")));
}

TEST_F(UaConnectionTest, HelloNegotiatesTheSmallerBuffers)
{
    // The client's two buffer sizes differ; the acknowledgement must report 16384 for both.
    const auto replies = Exchange(client.Hello(16384, 100000, 4));
    ASSERT_EQ(replies.size(), 1u);
    UaBinaryDecoder ack(replies[0].body);
    EXPECT_EQ(ack.ReadUInt32(), 0u);     // protocol version
    EXPECT_EQ(ack.ReadUInt32(), 16384u); // receive buffer
    EXPECT_EQ(ack.ReadUInt32(), 16384u); // send buffer
    // The message size and chunk count come from the server's limits, not from the client's Hello.
    EXPECT_EQ(ack.ReadUInt32(), limits.maxRequestMessageSize);
    EXPECT_EQ(ack.ReadUInt32(), limits.maxRequestChunkCount);
}

TEST_F(UaConnectionTest, HostileInputEndsInAnErrorAndAClosedConnection)
{
    // One hostile input: how to build its bytes, the error status expected, and whether a channel
    // is opened first.
    struct Case {
        const char* name;
        std::function<QByteArray(UaTestClient&)> bytes;
        quint32 status;
        bool afterChannel = false; // sent once a secure channel is open
    };
    const Case cases[] = {
        {"not the protocol", [](UaTestClient&) { return QByteArray("GET / HTTP/1.1\r\n\r\n"); },
         UaStatus::BadTcpMessageTypeInvalid},
        {"a chunk larger than the buffer", [](UaTestClient&) { return Chunk("HELF", {}, 100000); },
         UaStatus::BadTcpMessageTooLarge},
        {"a chunk shorter than its header", [](UaTestClient&) { return Chunk("HELF", {}, 3); },
         UaStatus::BadTcpMessageTypeInvalid},
        {"a message before Hello", [](UaTestClient& c) { return c.Open(); },
         UaStatus::BadTcpMessageTypeInvalid},
        {"a truncated Hello", [](UaTestClient&) { return Chunk("HELF", QByteArray(10, '\0')); },
         UaStatus::BadDecodingError},
        {"buffers below the minimum", [](UaTestClient& c) { return c.Hello(1024); },
         UaStatus::BadTcpNotEnoughResources},
        {"an endpoint URL beyond 4096 bytes",
         [](UaTestClient&) {
             // Fields in the same order as the acknowledgement reads them, ending with a
             // 5000-character URL.
             return EncodeHello({0, 65536, 65536, 0, 0, QString(5000, u'x')});
         },
         UaStatus::BadTcpEndpointUrlInvalid},
        {"a second Hello", [](UaTestClient& c) { return c.Hello() + c.Hello(); },
         UaStatus::BadTcpMessageTypeInvalid},
        {"a message before the channel",
         [](UaTestClient& c) { return c.Hello() + c.CreateSession(); },
         UaStatus::BadTcpSecureChannelUnknown},
        {"a request cut short",
         [](UaTestClient& c) {
             // Announces 1000 array elements after the URL and sends none, so decoding runs off
             // the end of a message that arrived whole.
             return c.Request(UaId::GetEndpointsRequest, [](UaBinaryEncoder& e) {
                 e.WriteString(QStringLiteral("opc.tcp://127.0.0.1:4840"));
                 e.WriteArrayLength(1000);
             });
         },
         UaStatus::BadDecodingError, true},
        {"a renewal of another channel",
         [](UaTestClient& c) {
             // A channel id the server never issued; Open(1) asks to renew it rather than open a
             // new one.
             c.channelId = 99;
             return c.Open(1);
         },
         UaStatus::BadTcpSecureChannelUnknown, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts with a fresh client and no connection, so a closed connection from the
        // previous row does not leak into it.
        client = UaTestClient();
        connection.reset();
        if (row.afterChannel) {
            // Two replies, ACK and OPN, prove that the channel is open before the hostile bytes go
            // out.
            ASSERT_EQ(Exchange(client.Hello() + client.Open()).size(), 2u);
        }
        const auto replies = Exchange(row.bytes(client));
        ASSERT_FALSE(replies.empty());
        // Whatever came before, the last reply is the transport-level error message.
        EXPECT_EQ(replies.back().messageType, "ERR");
        EXPECT_EQ(UaTestClient::ErrorOf(replies.back()), row.status);
        EXPECT_TRUE(connection->IsClosed());
        // Once closed, the connection ignores even a well-formed Hello.
        EXPECT_TRUE(Exchange(client.Hello()).empty());
    }
}

// The message came whole: a value beyond the limits fails its request, and
// the channel goes on.
TEST_F(UaConnectionTest, ValuesBeyondTheDecodingLimitsFailOnlyTheirRequest)
{
    // Lowered before Connect; 65 characters are one over the string limit, 9 elements one over the
    // array limit.
    limits.maxStringLength = 64;
    limits.maxArrayLength = 8;
    Connect();
    const UaNodeId path = Item(QStringLiteral("Задача 1.Path"));
    const QString tooLong(65, u'x');
    struct Case {
        const char* name;
        QByteArray request;
    };
    // Each request is encoded whole and decodes completely; only one value in it breaks a limit.
    const Case cases[] = {
        {"a string written", client.Write({{path, UaVariant::Scalar(UaType::String, tooLong)}})},
        {"a byte string written",
         client.Write({{path, UaVariant::Scalar(UaType::ByteString, QByteArray(65, 'x'))}})},
        {"an array written", client.Write({{path, UaVariant::StringArray(QStringList(9, "a"))}})},
        {"a node id read", client.Read({{Item(tooLong), UaAttribute::Value}})},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const Reply reply = Call(row.request);
        // A normal response message carrying a ServiceFault, not a transport error.
        EXPECT_EQ(reply.messageType, "MSG");
        EXPECT_EQ(UaTestClient::TypeOf(reply), UaId::ServiceFault);
        EXPECT_EQ(UaTestClient::ResultOf(reply), UaStatus::BadEncodingLimitsExceeded);
        EXPECT_FALSE(connection->IsClosed());
    }
    // None of the refused writes reached the item, which keeps its starting value.
    EXPECT_TRUE(ReadOne(path, UaAttribute::Value).value ==
                UaVariant::Scalar(UaType::String, QStringLiteral("C:/отчет.fr3")));
    // A request that cannot be decoded at all still ends the connection.
    const auto cut = Exchange(client.Request(UaId::ReadRequest, [](UaBinaryEncoder& e) {
        // Announces one node to read and then ends, so the message itself is broken, unlike the
        // cases above.
        e.WriteDouble(0);
        e.WriteUInt32(0);
        e.WriteArrayLength(1);
    }));
    ASSERT_FALSE(cut.empty());
    EXPECT_EQ(UaTestClient::ErrorOf(cut.back()), UaStatus::BadDecodingError);
    EXPECT_TRUE(connection->IsClosed());
}

// Until a client has an activated session, each step must follow the last one in time.
TEST_F(UaConnectionTest, EachStepBeforeAnActivatedSessionHasADeadline)
{
    struct Row {
        const char* stepsTaken;
        std::function<void()> takeSteps;
        // Pointer to the UaLimits member that sets the deadline expected after these steps.
        std::chrono::milliseconds UaLimits::*deadline;
        quint32 status;
    };
    // Deadlines before a channel exists end with BadRequestTimeout; those on an open channel
    // without an activated session end with BadTimeout.
    const std::vector<Row> rows = {
        {"none", [] {}, &UaLimits::helloTimeout, UaStatus::BadRequestTimeout},
        {"a Hello trickling in", [this] { Exchange(client.Hello().left(12)); },
         &UaLimits::helloTimeout, UaStatus::BadRequestTimeout},
        {"Hello", [this] { Exchange(client.Hello()); }, &UaLimits::openChannelTimeout,
         UaStatus::BadRequestTimeout},
        {"a channel", [this] { Exchange(client.Hello() + client.Open()); },
         &UaLimits::channelWithoutSessionTimeout, UaStatus::BadTimeout},
        {"a session never activated",
         [this] {
             Exchange(client.Hello() + client.Open());
             Call(client.CreateSession());
         },
         &UaLimits::channelWithoutSessionTimeout, UaStatus::BadTimeout},
        {"a session closed",
         [this] {
             Connect();
             // Checked while the session is still active, before closing it puts the channel back
             // under a deadline.
             connection->CheckTimeouts(now);
             Call(client.CloseSession());
         },
         &UaLimits::channelWithoutSessionTimeout, UaStatus::BadTimeout},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stepsTaken);
        connection.reset();
        client = UaTestClient();
        // An empty exchange recreates the connection at the current time, so each row's clock
        // starts here.
        Exchange({});
        row.takeSteps();
        // Exactly at the deadline the connection must still be open; one millisecond more must
        // close it.
        now += limits.*row.deadline;
        connection->CheckTimeouts(now);
        EXPECT_FALSE(connection->IsClosed());
        now += 1ms;
        connection->CheckTimeouts(now);
        ASSERT_TRUE(connection->IsClosed());
        // The closing error is the only thing left to send.
        const auto replies = client.Receive(connection->TakeBytesToSend());
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(UaTestClient::ErrorOf(replies[0]), row.status);
    }
}

TEST_F(UaConnectionTest, AChannelWithAnActivatedSessionHasNoDeadline)
{
    Connect();
    // Ten full channel deadlines in a row, with a read after each, would each close a channel
    // without an activated session.
    for (int i = 0; i < 10; ++i) {
        now += limits.channelWithoutSessionTimeout;
        connection->CheckTimeouts(now);
        ReadOne(UaNodeId::Numeric(2259), UaAttribute::Value);
    }
    EXPECT_FALSE(connection->IsClosed());
    // The connection still has an active session, so it does not count as idle.
    EXPECT_FALSE(connection->Idle());
}

TEST_F(UaConnectionTest, UnsupportedServicesAnswerWithAFault)
{
    Connect();
    // A service id the server has no handler for.
    constexpr quint32 CallRequest = 712;
    const auto reply =
        Call(client.Request(CallRequest, [](UaBinaryEncoder& e) { e.WriteArrayLength(0); }));
    EXPECT_EQ(UaTestClient::TypeOf(reply), UaId::ServiceFault);
    EXPECT_EQ(UaTestClient::ResultOf(reply), UaStatus::BadServiceUnsupported);
    EXPECT_FALSE(connection->IsClosed());
}

TEST_F(UaConnectionTest, ServicesNeedAnActivatedSessionOfTheirChannel)
{
    Exchange(client.Hello() + client.Open());
    const auto read = [this] {
        return UaTestClient::ResultOf(
            Call(client.Read({{UaNodeId::Numeric(2259), UaAttribute::Value}})));
    };
    // The fault changes at each step: no session, then a session not yet activated, then one that
    // is.
    EXPECT_EQ(read(), UaStatus::BadSessionIdInvalid);
    Call(client.CreateSession());
    EXPECT_EQ(read(), UaStatus::BadSessionNotActivated);
    Call(client.ActivateSession());
    EXPECT_EQ(read(), UaStatus::Good);
}

TEST_F(UaConnectionTest, OnlyTheAnonymousIdentityIsAccepted)
{
    Exchange(client.Hello() + client.Open());
    Call(client.CreateSession());
    // An identity token with a different type id and eight zero bytes as its body.
    UaExtensionObject userName{UaNodeId::Numeric(324), UaExtensionObject::Encoding::Binary,
                               QByteArray(8, '\0')};
    EXPECT_EQ(UaTestClient::ResultOf(Call(client.ActivateSession(userName))),
              UaStatus::BadIdentityTokenRejected);
    // An anonymous token with an unexpected policy id is a different failure from a token of the
    // wrong type.
    EXPECT_EQ(UaTestClient::ResultOf(
                  Call(client.ActivateSession(UaTestClient::Anonymous(QStringLiteral("other"))))),
              UaStatus::BadIdentityTokenInvalid);
    // An empty extension object is accepted.
    EXPECT_EQ(UaTestClient::ResultOf(Call(client.ActivateSession(UaExtensionObject{}))),
              UaStatus::Good);
}

TEST_F(UaConnectionTest, SessionsAreClientsOfTheItemServer)
{
    Connect();
    Call(client.CloseSession());
    // Connect names the session "test"; closing it reports a disconnect for that name to the item
    // server.
    EXPECT_EQ(items.events,
              QStringList({QStringLiteral("connected 1"), QStringLiteral("named 1 test"),
                           QStringLiteral("disconnected 1 test")}));
    // Closing the session also makes its token unknown for later requests.
    EXPECT_EQ(
        UaTestClient::ResultOf(Call(client.Read({{UaNodeId::Numeric(2259), UaAttribute::Value}}))),
        UaStatus::BadSessionIdInvalid);
}

TEST_F(UaConnectionTest, RequestedSessionTimeoutsAreRevisedIntoTheServersRange)
{
    Connect();
    // Zero, negative and NaN requests all get the maximum rather than the minimum; 500 is raised
    // to 1000; 60000.5 comes back as 60000; 1e13 is capped.
    const struct {
        double requested;
        double revised;
    } cases[] = {
        {0, 3600000}, {-5, 3600000},    {std::nan(""), 3600000},
        {500, 1000},  {60000.5, 60000}, {1e13, 3600000},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.requested);
        // Each row creates another session on the same channel.
        const Reply reply = Call(client.CreateSession(QStringLiteral("t"), row.requested));
        ASSERT_EQ(UaTestClient::ResultOf(reply), UaStatus::Good);
        UaBinaryDecoder created = UaTestClient::Payload(reply);
        // Skips the two node ids that precede the revised timeout in the response.
        created.ReadNodeId(); // session id
        created.ReadNodeId(); // authentication token
        EXPECT_EQ(created.ReadDouble(), row.revised);
    }
}

TEST_F(UaConnectionTest, AnIdleSessionTimesOut)
{
    Connect();
    // 50 seconds idle, then a read.
    now += 50s;
    server->CheckTimeouts(now);
    ReadOne(UaNodeId::Numeric(2259), UaAttribute::Value); // in use again: the clock restarts
    // 59 seconds after that read the session survives and 61 seconds after it the session is gone,
    // so its idle time counts from the last request.
    now += 59s;
    server->CheckTimeouts(now);
    EXPECT_FALSE(items.events.contains(QStringLiteral("disconnected 1 test")));
    now += 2s;
    server->CheckTimeouts(now);
    EXPECT_TRUE(items.events.contains(QStringLiteral("disconnected 1 test")));
    EXPECT_EQ(
        UaTestClient::ResultOf(Call(client.Read({{UaNodeId::Numeric(2259), UaAttribute::Value}}))),
        UaStatus::BadSessionIdInvalid);
}

TEST_F(UaConnectionTest, ASessionOutlivesItsConnectionAndIsActivatedOnANewOne)
{
    Connect();
    // Drops the old connection and opens a new channel without touching the session.
    Reconnect();
    // The session is bound to the old channel until it is activated again, so its token is refused
    // on the new one.
    EXPECT_EQ(
        UaTestClient::ResultOf(Call(client.Read({{UaNodeId::Numeric(2259), UaAttribute::Value}}))),
        UaStatus::BadSecureChannelIdInvalid);
    // Gone for the item server while it has no channel, there again once re-activated.
    EXPECT_EQ(items.events.back(), QStringLiteral("disconnected 1 test"));
    // 30 seconds without a channel do not end the session.
    now += 30s;
    server->CheckTimeouts(now);
    EXPECT_EQ(UaTestClient::ResultOf(Call(client.ActivateSession())), UaStatus::Good);
    EXPECT_EQ(items.events.back(), QStringLiteral("connected 1"));
    EXPECT_TRUE(ReadOne(Item(QStringLiteral("A.B.Execute")), UaAttribute::Value).value ==
                UaVariant::Scalar(UaType::Boolean, true));
    // The activation reused the one session; no second session was created and no second
    // disconnect was reported.
    EXPECT_EQ(server->Sessions().Count(), 1);
    EXPECT_EQ(items.events.filter(QStringLiteral("disconnected")).size(), 1);
}

TEST_F(UaConnectionTest, ANeverActivatedSessionCannotMoveToAnotherChannel)
{
    Exchange(client.Hello() + client.Open());
    Call(client.CreateSession());
    const UaNodeId token = client.authenticationToken;
    // A second channel cannot take it over while the first is still there.
    UaConnection second(*server, now);
    UaTestClient other;
    other.authenticationToken = token;
    second.ReceiveData(other.Hello() + other.Open(), now);
    // Drains the Hello and Open replies so `other` knows its own channel before it activates.
    other.Receive(second.TakeBytesToSend());
    second.ReceiveData(other.ActivateSession(), now);
    // The first channel is still open, so activating from another one is refused.
    EXPECT_EQ(UaTestClient::ResultOf(other.Receive(second.TakeBytesToSend()).at(0)),
              UaStatus::BadSecureChannelIdInvalid);
    // Once its channel is gone, nothing can ever activate it: it ends.
    Reconnect();
    // A session never activated cannot outlive its channel; it ends as soon as the channel goes.
    EXPECT_TRUE(items.events.contains(QStringLiteral("disconnected 1 test")));
    EXPECT_EQ(UaTestClient::ResultOf(Call(client.ActivateSession())),
              UaStatus::BadSessionIdInvalid);
}

namespace {

// A client on a connection of its own, from an address of its own.
struct Peer {
    // Opens a channel at once, so every Peer starts with Hello and Open done.
    Peer(UaServer& server, SystemTimePoint now, const QString& address)
        : connection(std::make_unique<UaConnection>(server, now, address))
    {
        Send(client.Hello() + client.Open(), now);
    }

    // Feeds the bytes in one piece and returns every reply the connection had to send.
    std::vector<UaTestClient::Reply> Send(const QByteArray& bytes, SystemTimePoint now)
    {
        connection->ReceiveData(bytes, now);
        return client.Receive(connection->TakeBytesToSend());
    }
    quint32 Result(const QByteArray& request, SystemTimePoint now)
    {
        // Status of the first reply; at() throws if the connection answered nothing.
        return UaTestClient::ResultOf(Send(request, now).at(0));
    }
    // Creates and activates a session of that name.
    void Session(const QString& name, SystemTimePoint now)
    {
        // An hour is asked for, so any earlier end of the session is the server's doing.
        EXPECT_EQ(Result(client.CreateSession(name, 3600000), now), UaStatus::Good);
        EXPECT_EQ(Result(client.ActivateSession(), now), UaStatus::Good);
    }

    UaTestClient client;
    std::unique_ptr<UaConnection> connection;
};

} // namespace

TEST_F(UaConnectionTest, SessionsLeftByAGoneChannelAreFewPerPeerAndExpireEarly)
{
    // Lowered before the empty exchange and the peers, so the server has it when the sessions are
    // made.
    limits.maxOrphanSessionsPerPeer = 2;
    Exchange({});
    Peer attacker(*server, now, QStringLiteral("10.0.0.5"));
    Peer neighbour(*server, now, QStringLiteral("10.0.0.6"));
    // Three sessions from the first address, one second apart, so their ages differ.
    for (const char* name : {"a1", "a2", "a3"}) {
        attacker.Session(QString::fromLatin1(name), now);
        now += 1s;
    }
    neighbour.Session(QStringLiteral("n1"), now);
    attacker.connection.reset();
    neighbour.connection.reset();
    // Every client is gone for the item server at once. The oldest beyond the
    // peer's limit ends at once too; another peer's count apart.
    EXPECT_EQ(items.events.filter(QStringLiteral("disconnected")).size(), 4);
    // The first address left three orphans with a limit of two, so its oldest one ends at once;
    // the second address's single orphan does not count against that limit.
    EXPECT_EQ(server->Sessions().Count(), 3);

    // An hour was asked for; an orphan gets far less.
    now += limits.orphanSessionTimeout - 3s;
    server->CheckTimeouts(now);
    EXPECT_EQ(server->Sessions().Count(), 3);
    now += 4s;
    server->CheckTimeouts(now);
    // Four seconds later every orphan has ended, and none of them reports a second disconnect.
    EXPECT_EQ(server->Sessions().Count(), 0);
    EXPECT_EQ(items.events.filter(QStringLiteral("disconnected")).size(), 4);
}

TEST_F(UaConnectionTest, AFullSessionTableGivesWayToANewClient)
{
    // Room for only two sessions.
    limits.maxSessions = 2;
    Exchange({});
    Peer first(*server, now, QStringLiteral("10.0.0.5"));
    first.Session(QStringLiteral("kept"), now);
    now += 1s;
    // Fills the table with a second session that is created but not activated.
    EXPECT_EQ(first.Result(first.client.CreateSession(QStringLiteral("never activated")), now),
              UaStatus::Good);
    now += 1s;

    // The never activated session goes first, though it is younger.
    Peer second(*server, now, QStringLiteral("10.0.0.6"));
    // A new client still gets its session: the never activated one is evicted, even though the
    // kept one is older.
    second.Session(QStringLiteral("second"), now);
    EXPECT_EQ(items.events.filter(QStringLiteral("disconnected")),
              QStringList({QStringLiteral("disconnected 2 never activated")}));

    // Then one whose channel is gone.
    first.connection.reset();
    now += 1s;
    Peer third(*server, now, QStringLiteral("10.0.0.7"));
    third.Session(QStringLiteral("third"), now);
    EXPECT_TRUE(items.events.contains(QStringLiteral("disconnected 1 kept")));

    // Clients with a channel and an activated session are never pushed out.
    Peer fourth(*server, now, QStringLiteral("10.0.0.8"));
    // Both remaining sessions have a channel and are activated, so the new request is refused and
    // the count stays at two.
    EXPECT_EQ(fourth.Result(fourth.client.CreateSession(), now), UaStatus::BadTooManySessions);
    EXPECT_EQ(server->Sessions().Count(), 2);
}

TEST_F(UaConnectionTest, SessionsAndChannelsAreCounted)
{
    limits.maxSessions = 1;
    // With one session allowed, two channels are available in all.
    limits.maxSecureChannels = 1; // raised to one more than sessions
    Connect();
    // The one session slot is taken by Connect.
    EXPECT_EQ(UaTestClient::ResultOf(Call(client.CreateSession())), UaStatus::BadTooManySessions);

    UaConnection second(*server, now);
    UaTestClient other;
    second.ReceiveData(other.Hello() + other.Open(), now);
    // The second channel still opens, as channels are counted apart from sessions.
    EXPECT_EQ(other.Receive(second.TakeBytesToSend()).back().messageType, "OPN");

    UaConnection third(*server, now);
    UaTestClient refused;
    third.ReceiveData(refused.Hello() + refused.Open(), now);
    const auto replies = refused.Receive(third.TakeBytesToSend());
    ASSERT_EQ(replies.size(), 2u);
    // The third channel is refused after the ACK, with an error in place of OPN.
    EXPECT_EQ(UaTestClient::ErrorOf(replies[1]), UaStatus::BadTcpNotEnoughResources);

    // A closed connection gives its channel back.
    connection.reset();
    UaConnection fourth(*server, now);
    UaTestClient another;
    fourth.ReceiveData(another.Hello() + another.Open(), now);
    EXPECT_EQ(another.Receive(fourth.TakeBytesToSend()).back().messageType, "OPN");
}

TEST_F(UaConnectionTest, AResponseBeyondTheClientsLimitBecomesAFault)
{
    // The client's Hello limits what each response may take.
    ASSERT_EQ(Call(client.Hello(8192, 0, 1)).messageType, "ACK");
    Call(client.Open());
    Call(client.CreateSession());
    Call(client.ActivateSession());
    // A small request whose answer needs two chunks.
    std::vector<std::pair<UaNodeId, UaAttribute>> nodes(
        300, {UaNodeId::Numeric(UaId::BuildInfoProductUri), UaAttribute::Value});
    const auto reply = Call(client.Read(nodes));
    EXPECT_EQ(UaTestClient::TypeOf(reply), UaId::ServiceFault);
    // The response is replaced by a fault, and the channel stays usable.
    EXPECT_EQ(UaTestClient::ResultOf(reply), UaStatus::BadResponseTooLarge);
}

TEST_F(UaConnectionTest, AClientThatTakesNoAnswerAtAllIsDisconnected)
{
    // With these Hello limits not even a fault fits in what the client accepts.
    ASSERT_EQ(Call(client.Hello(8192, 8)).messageType, "ACK");
    Call(client.Open());
    const auto reply = Call(client.CreateSession());
    // Since no service response can be sent, the server ends the connection with a transport
    // error.
    EXPECT_EQ(reply.messageType, "ERR");
    EXPECT_EQ(UaTestClient::ErrorOf(reply), UaStatus::BadResponseTooLarge);
    EXPECT_TRUE(connection->IsClosed());
}

TEST_F(UaConnectionTest, AnonymousClientsAreRefusedOrGetTheRoleAllowed)
{
    UaServerSecurity security;
    // No role for anonymous users means anonymous login is off.
    security.anonymousRole.reset();
    server = std::make_unique<UaServer>(UaServerConfig{}, items, now, limits, SystemRandomBytes,
                                        security);
    Exchange(client.Hello() + client.Open());
    Call(client.CreateSession());
    // Both the default anonymous token and an empty one are refused.
    EXPECT_EQ(UaTestClient::ResultOf(Call(client.ActivateSession())),
              UaStatus::BadIdentityTokenRejected);
    EXPECT_EQ(UaTestClient::ResultOf(Call(client.ActivateSession(UaExtensionObject{}))),
              UaStatus::BadIdentityTokenRejected);

    // Allowed with the read role: reads pass, writes are refused.
    connection.reset();
    client = UaTestClient();
    security.anonymousRole = UaRole::Read;
    // A new server with the read role, reached through a fresh client and connection.
    server = std::make_unique<UaServer>(UaServerConfig{}, items, now, limits, SystemRandomBytes,
                                        security);
    Connect();
    EXPECT_TRUE(ReadOne(Item(QStringLiteral("A.B.Execute")), UaAttribute::Value).value ==
                UaVariant::Scalar(UaType::Boolean, true));
    const auto reply = Call(client.Write(
        {{Item(QStringLiteral("A.B.Execute")), UaVariant::Scalar(UaType::Boolean, false)}}));
    EXPECT_EQ(StatusResults(reply), std::vector<quint32>{UaStatus::BadUserAccessDenied});
    // The refused write never reached the item server.
    EXPECT_TRUE(items.events.filter(QStringLiteral("write")).isEmpty());
}

TEST_F(UaConnectionTest, UserAccessLevelTakesWritingAwayFromUsersWhoMayNotWrite)
{
    const QString writable = QStringLiteral("A.B.Execute");
    const QString readOnly = QStringLiteral("Задача 1.Count");
    struct Case {
        UaRole role;
        QString item;
        quint64 accessLevel;
        quint64 userAccessLevel;
    };
    // Only the read role lowers the user level, from 3 to 1 for the writable item; the read-only
    // item is 1 for both roles, and the plain access level never changes.
    for (const Case& c :
         {Case{UaRole::Operate, writable, 3, 3}, Case{UaRole::Operate, readOnly, 1, 1},
          Case{UaRole::Read, writable, 3, 1}, Case{UaRole::Read, readOnly, 1, 1}}) {
        // Names the row by role and item.
        SCOPED_TRACE((RoleName(c.role) + QLatin1Char(' ') + c.item).toStdString());
        // Each row gets its own server with the row's anonymous role, and a fresh client and
        // connection.
        connection.reset();
        client = UaTestClient();
        UaServerSecurity security;
        security.anonymousRole = c.role;
        server = std::make_unique<UaServer>(UaServerConfig{}, items, now, limits, SystemRandomBytes,
                                            security);
        Connect();
        EXPECT_TRUE(ReadOne(Item(c.item), UaAttribute::AccessLevel).value ==
                    UaVariant::Scalar(UaType::Byte, c.accessLevel));
        EXPECT_TRUE(ReadOne(Item(c.item), UaAttribute::UserAccessLevel).value ==
                    UaVariant::Scalar(UaType::Byte, c.userAccessLevel));
    }
}

namespace {

// The security policy URIs of a GetEndpoints reply, one per endpoint.
QStringList EndpointPolicies(const UaTestClient::Reply& reply)
{
    UaBinaryDecoder payload = UaTestClient::Payload(reply);
    QStringList policies;
    const qint32 count = payload.ReadArrayLength(1);
    // A count of zero or less reads no endpoints.
    for (qint32 i = 0; i < count; ++i) {
        payload.ReadString(); // endpoint URL
        payload.ReadString(); // application: URI, product URI, name, type, gateway, profile, URLs
        payload.ReadString();
        payload.ReadLocalizedText();
        payload.ReadUInt32();
        payload.ReadString();
        payload.ReadString();
        payload.ReadStringArray();
        payload.ReadByteString(); // certificate
        payload.ReadUInt32();     // mode
        policies << payload.ReadString();
        // Each user token policy has five fields, all skipped.
        const qint32 tokens = payload.ReadArrayLength(1);
        for (qint32 t = 0; t < tokens; ++t) {
            payload.ReadString();
            payload.ReadUInt32();
            payload.ReadString();
            payload.ReadString();
            payload.ReadString();
        }
        payload.ReadString(); // transport profile
        payload.ReadByte();   // security level
    }
    return policies;
}

} // namespace

// A generic client asks for the endpoints over None first, whatever it uses afterwards.
TEST_F(UaConnectionTest, WithoutNoneOfferedANoneChannelServesDiscoveryOnly)
{
    // Offers only secured endpoints; None is not among them.
    UaServerSecurity security;
    security.endpoints = UaServerSecurity::OfferedEndpoints(true, false);
    server = std::make_unique<UaServer>(UaServerConfig{}, items, now, limits, SystemRandomBytes,
                                        security);
    ASSERT_EQ(Call(client.Hello()).messageType, "ACK");
    // A None channel still opens, for discovery.
    ASSERT_EQ(Call(client.Open()).messageType, "OPN");

    const auto getEndpoints =
        Call(client.Request(UaId::GetEndpointsRequest, [](UaBinaryEncoder& e) {
            // Empty endpoint URL and two empty filter arrays.
            e.WriteString({});
            e.WriteArrayLength(0);
            e.WriteArrayLength(0);
        }));
    ASSERT_EQ(UaTestClient::TypeOf(getEndpoints), UaId::GetEndpointsResponse);
    const QStringList policies = EndpointPolicies(getEndpoints);
    EXPECT_EQ(policies.size(), qsizetype(security.endpoints.size()));
    // Every endpoint offered is listed and none uses the None policy.
    EXPECT_FALSE(policies.contains(UaSecurityPolicy::NoneUri)) << policies.join(u' ').toStdString();

    const auto findServers = Call(client.Request(UaId::FindServersRequest, [](UaBinaryEncoder& e) {
        e.WriteString({});
        e.WriteArrayLength(0);
        e.WriteArrayLength(0);
    }));
    EXPECT_EQ(UaTestClient::TypeOf(findServers), UaId::FindServersResponse);
    EXPECT_EQ(UaTestClient::ResultOf(findServers), UaStatus::Good);
    // Not refused for the policy, only not served.
    const auto onNetwork =
        Call(client.Request(UaId::FindServersOnNetworkRequest, [](UaBinaryEncoder& e) {
            e.WriteUInt32(0);
            e.WriteUInt32(0);
            e.WriteArrayLength(0);
        }));
    EXPECT_EQ(UaTestClient::ResultOf(onNetwork), UaStatus::BadServiceUnsupported);

    // Everything else, the session first of all, needs the secured endpoint.
    const auto session = Call(client.CreateSession());
    EXPECT_EQ(UaTestClient::TypeOf(session), UaId::ServiceFault);
    EXPECT_EQ(UaTestClient::ResultOf(session), UaStatus::BadSecurityPolicyRejected);
    EXPECT_EQ(
        UaTestClient::ResultOf(Call(client.Read({{UaNodeId::Numeric(2259), UaAttribute::Value}}))),
        UaStatus::BadSecurityPolicyRejected);
    // Nothing reached the item server, and the channel stays open for more discovery.
    EXPECT_TRUE(items.events.isEmpty());
    EXPECT_FALSE(connection->IsClosed());
}

TEST_F(UaConnectionTest, ANoneChannelSignsNothing)
{
    UaServerSecurity security;
    security.endpoints = UaServerSecurity::OfferedEndpoints(true, false);
    server = std::make_unique<UaServer>(UaServerConfig{}, items, now, limits, SystemRandomBytes,
                                        security);
    ASSERT_EQ(Call(client.Hello()).messageType, "ACK");
    // Asks for the None policy with mode 2, which the server refuses at Open time.
    const auto reply = Call(client.Open(0, 600000, UaSecurityPolicy::NoneUri, 2));
    EXPECT_EQ(reply.messageType, "ERR");
    EXPECT_EQ(UaTestClient::ErrorOf(reply), UaStatus::BadSecurityModeRejected);
}

TEST_F(UaConnectionTest, RefusedLoginsAndWritesReachTheItemServer)
{
    // Builds a fresh server with the given anonymous role and a connection with its own peer
    // address, then clears the event log so each step sees only its own refusals.
    const auto serveAnonymous = [this](std::optional<UaRole> role) {
        connection.reset();
        client = UaTestClient();
        UaServerSecurity security;
        security.anonymousRole = role;
        server = std::make_unique<UaServer>(UaServerConfig{}, items, now, limits, SystemRandomBytes,
                                            security);
        connection = std::make_unique<UaConnection>(*server, now, QStringLiteral("192.0.2.7"));
        items.events.clear();
    };
    // Only the item server's refusal events.
    const auto refusals = [this] {
        return items.events.filter(QStringLiteral("refused"));
    };
    const auto write = [this](const QString& item) {
        return StatusResults(
            Call(client.Write({{Item(item), UaVariant::Scalar(UaType::Boolean, false)}})));
    };

    serveAnonymous(std::nullopt);
    Exchange(client.Hello() + client.Open());
    Call(client.CreateSession());
    Call(client.ActivateSession());
    // The login refusal carries the connection's address and an empty user name.
    EXPECT_EQ(refusals(), QStringList{QStringLiteral("refused login  from 192.0.2.7 denied")});

    serveAnonymous(UaRole::Read);
    Connect();
    // The read role may not write at all, and the refusal is reported with the item name.
    EXPECT_EQ(write(QStringLiteral("A.B.Execute")),
              std::vector<quint32>{UaStatus::BadUserAccessDenied});
    EXPECT_EQ(refusals(), QStringList{QStringLiteral("refused item A.B.Execute user ")});

    // Operate may write, but not an item that is read-only; an unknown item is no refusal.
    serveAnonymous(UaRole::Operate);
    Connect();
    EXPECT_EQ(write(QStringLiteral("Задача 1.Count")),
              std::vector<quint32>{UaStatus::BadNotWritable});
    // An unknown item fails with its own status and is not counted as a refusal.
    EXPECT_EQ(write(QStringLiteral("Нет такого")),
              std::vector<quint32>{UaStatus::BadNodeIdUnknown});
    EXPECT_EQ(write(QStringLiteral("A.B.Execute")), std::vector<quint32>{UaStatus::Good});
    // Of the three writes only the read-only item is reported as a refusal.
    EXPECT_EQ(refusals(), QStringList{QStringLiteral("refused item Задача 1.Count user ")});
}
