#pragma once

#include "SampleItemServer.h"
#include "UaConnection.h"
#include "UaTestClient.h"

#include <gtest/gtest.h>
#include <memory>

// A server with a few items, one connection to it and a client that speaks
// through it; time moves only when a test moves it.
class UaServerFixture : public ::testing::Test {
protected:
    using Reply = UaTestClient::Reply;

    UaServerFixture();

    // Feeds bytes to the connection and takes the replies apart.
    std::vector<Reply> Exchange(const QByteArray& bytes);
    // One request that must bring exactly one reply.
    Reply Call(const QByteArray& request);
    // Hello, secure channel, session, activation.
    void Connect();
    void Reconnect();

    // The results of a Read reply.
    static std::vector<UaDataValue> ReadResults(const Reply& reply);
    static std::vector<quint32> StatusResults(const Reply& reply);
    struct BrowseResult {
        quint32 status = 0;
        QByteArray continuationPoint;
        std::vector<std::pair<UaNodeId, QString>> targets; // node id, browse name
    };
    static BrowseResult BrowseResultOf(const Reply& reply);
    UaDataValue ReadOne(const UaNodeId& node, UaAttribute attribute);

    static UaNodeId Item(const QString& id) { return UaNodeId::Text(id, 1); }

    SampleItemServer items;
    UaLimits limits;
    SystemTimePoint now = SystemTimePoint(std::chrono::hours(24 * 365 * 50));
    std::unique_ptr<UaServer> server;
    std::unique_ptr<UaConnection> connection;
    UaTestClient client;
    // How Exchange hands bytes to the connection: 0 all at once, else in pieces of this size.
    qsizetype pieceSize = 0;
};
