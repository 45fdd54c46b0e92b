/*
 * Drives a UaServer over a small item tree through one UaConnection, using request bytes built by
 * UaTestClient and parsing what the connection sends back into replies. The server and connection
 * are created lazily on the first Exchange, so a test may change items, limits or the clock before
 * then, or reset either one to get a fresh one. The connection is built on the server, and tests
 * reset it before the server. Call wraps Exchange for a single request, Connect and Reconnect run
 * the handshakes in their required order, and the static helpers decode the bodies of Read, Write
 * and Browse replies.
 */
#include "UaServerFixture.h"

UaServerFixture::UaServerFixture()
{
    // The third and fourth arguments give access 3 and the description "Запуск", which the
    // attribute tests read back as AccessLevel 3 and Description.
    items.Add(QStringLiteral("Задача 1.Execute"), OpcValue(false), 3, QStringLiteral("Запуск"));
    items.Add(QStringLiteral("Задача 1.Path"), OpcValue(QStringLiteral("C:/отчет.fr3")));
    items.Add(QStringLiteral("Задача 1.Params.Дата"), OpcValue(QStringLiteral("")));
    // OpcAccessReadable makes Count read-only, so writes to it are refused with BadNotWritable.
    items.Add(QStringLiteral("Задача 1.Count"), OpcValue(quint16(5)), OpcAccessReadable);
    // A second top-level branch, so the Objects folder lists more than one item branch.
    items.Add(QStringLiteral("A.B.Execute"), OpcValue(true));
}

std::vector<UaServerFixture::Reply> UaServerFixture::Exchange(const QByteArray& bytes)
{
    if (!server)
        server = std::make_unique<UaServer>(UaServerConfig{}, items, now, limits);
    if (!connection)
        connection = std::make_unique<UaConnection>(*server, now);
    if (pieceSize == 0) {
        connection->ReceiveData(bytes, now);
    } else {
        // Hands over slices of pieceSize bytes with a shorter last one; for example, 10 bytes in
        // pieces of 4 go as 4, 4, 2, so the connection must reassemble split messages.
        for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
            connection->ReceiveData(
                QByteArrayView(bytes).sliced(at, std::min(pieceSize, bytes.size() - at)), now);
    }
    // Takes only what the connection queued during this exchange, so replies do not carry over
    // into the next call.
    return client.Receive(connection->TakeBytesToSend());
}

UaServerFixture::Reply UaServerFixture::Call(const QByteArray& request)
{
    std::vector<Reply> replies = Exchange(request);
    EXPECT_EQ(replies.size(), 1u);
    // A default Reply lets the test go on after the failed expectation instead of reading an empty
    // vector.
    return replies.empty() ? Reply{} : replies.front();
}

void UaServerFixture::Connect()
{
    ASSERT_EQ(Call(client.Hello()).messageType, "ACK");
    ASSERT_EQ(Call(client.Open()).messageType, "OPN");
    // CreateSession must come before ActivateSession; a result of 0 is Good.
    ASSERT_EQ(UaTestClient::ResultOf(Call(client.CreateSession())), 0u);
    ASSERT_EQ(UaTestClient::ResultOf(Call(client.ActivateSession())), 0u);
}

void UaServerFixture::Reconnect()
{
    // Only the connection is dropped, so the server and its session remain; the saved
    // authentication token lets the new client reach that session after just Hello and Open.
    connection.reset();
    const UaNodeId token = client.authenticationToken;
    client = UaTestClient();
    client.authenticationToken = token;
    ASSERT_EQ(Call(client.Hello()).messageType, "ACK");
    ASSERT_EQ(Call(client.Open()).messageType, "OPN");
}

std::vector<UaDataValue> UaServerFixture::ReadResults(const Reply& reply)
{
    UaBinaryDecoder payload = UaTestClient::Payload(reply);
    return payload.ReadArray<UaDataValue>([](UaBinaryDecoder& d) { return d.ReadDataValue(); }, 1);
}

std::vector<quint32> UaServerFixture::StatusResults(const Reply& reply)
{
    UaBinaryDecoder payload = UaTestClient::Payload(reply);
    return payload.ReadArray<quint32>([](UaBinaryDecoder& d) { return d.ReadStatusCode(); }, 4);
}

UaServerFixture::BrowseResult UaServerFixture::BrowseResultOf(const Reply& reply)
{
    UaBinaryDecoder payload = UaTestClient::Payload(reply);
    // The reply must hold exactly one BrowseResult, for the one node browsed.
    EXPECT_EQ(payload.ReadInt32(), 1);
    BrowseResult result;
    result.status = payload.ReadStatusCode();
    result.continuationPoint = payload.ReadByteString();
    const qint32 count = payload.ReadArrayLength(1);
    for (qint32 i = 0; i < count; ++i) {
        // Each reference description is read field by field (reference type, forward flag, target,
        // browse name, display name, node class, type definition), and only the target and browse
        // name are kept.
        payload.ReadNodeId();
        payload.ReadBoolean();
        const UaNodeId target = payload.ReadExpandedNodeId().nodeId;
        const QString name = payload.ReadQualifiedName().name;
        payload.ReadLocalizedText();
        payload.ReadUInt32();
        payload.ReadExpandedNodeId();
        result.targets.emplace_back(target, name);
    }
    return result;
}

UaDataValue UaServerFixture::ReadOne(const UaNodeId& node, UaAttribute attribute)
{
    const Reply reply = Call(client.Read({{node, attribute}}));
    const auto results = ReadResults(reply);
    // An empty DataValue is returned when the reply does not hold exactly one result.
    return results.size() == 1 ? results.front() : UaDataValue{};
}
