/*
 * Tests a secure channel fed by a scripted test client. It covers open and close, token renewal
 * and expiry, sequence numbers, reassembly of multi-chunk requests, and cutting responses into
 * chunks. Failures are thrown as UaProtocolError, and StatusOf turns them into status codes so
 * each case compares codes. The fixture's channel has id 7 and an 8192-byte send buffer, and tests
 * that need it open it first.
 */
#include "UaSecureChannel.h"

#include "UaBinaryDecoder.h"
#include "UaErrors.h"
#include "UaStatusCodes.h"
#include "UaTestClient.h"

#include <QtEndian>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Reads each chunk's little-endian size at offset 4 of its header. The size covers the whole
// chunk, so adding it to at lands on the next header.
std::vector<QByteArray> SplitChunks(const QByteArray& bytes)
{
    std::vector<QByteArray> chunks;
    for (qsizetype at = 0; at < bytes.size();) {
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        chunks.push_back(bytes.mid(at, size));
        at += size;
    }
    return chunks;
}

// Byte 3 of a chunk is its type character, which these tests set to 'C', 'F' or 'A'.
UaChunk ChunkOf(const QByteArray& bytes)
{
    return {UaMessageKind::Message, bytes[3], bytes};
}

// Returns Good when nothing is thrown. Exceptions of any other type pass through.
quint32 StatusOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const UaProtocolError& error) {
        return error.Status();
    }
    return UaStatus::Good;
}

class UaSecureChannelTest : public ::testing::Test {
protected:
    // limits is declared before channel, so it is built first. The chunk-count test changes it
    // after construction and still expects the channel to enforce it.
    UaSecureChannelTest() : channel(7, limits, UaSendLimits{8192, 0, 0}) {}

    void OpenChannel()
    {
        // Issues a token with a 10000 ms lifetime. The first Open argument is 0 for issue and 1
        // for renew, as the refused-request test shows.
        client.Receive(channel.ReceiveOpen(client.Open(0, 10000), now));
        ASSERT_EQ(client.channelId, 7u);
    }

    // Sends a small request and answers whether the channel took it.
    quint32 SendRead()
    {
        const QByteArray chunk = client.Read({{UaNodeId::Numeric(2259), UaAttribute::Value}});
        // The assertion demands a complete request. If ReceiveMessage throws instead, the lambda
        // exits early and its status is returned.
        return StatusOf([&] { ASSERT_TRUE(channel.ReceiveMessage(ChunkOf(chunk), now)); });
    }

    UaLimits limits;
    UaTestClient client;
    UaSecureChannel channel;
    SystemTimePoint now = SystemTimePoint(std::chrono::hours(24 * 365 * 50));
};

} // namespace

TEST_F(UaSecureChannelTest, MessagesNeedAnOpenChannel)
{
    EXPECT_EQ(SendRead(), UaStatus::BadTcpSecureChannelUnknown);
    OpenChannel();
    EXPECT_EQ(SendRead(), UaStatus::Good);
    channel.ReceiveClose(client.Close(), now);
    // After close the channel is unknown again, just as before it was opened.
    EXPECT_EQ(channel.CurrentState(), UaSecureChannel::State::Closed);
    EXPECT_EQ(SendRead(), UaStatus::BadTcpSecureChannelUnknown);
}

TEST_F(UaSecureChannelTest, OpenRequestsOutOfPlaceAreRefused)
{
    // A renew on a channel that was never opened is refused as the wrong request type, as is a
    // second issue on an open one.
    EXPECT_EQ(StatusOf([&] { channel.ReceiveOpen(client.Open(1), now); }),
              UaStatus::BadRequestTypeInvalid);
    UaTestClient other;
    UaSecureChannel fresh(8, limits, {});
    EXPECT_EQ(StatusOf([&] {
                  fresh.ReceiveOpen(other.Open(0, 0, QStringLiteral("http://x#Basic256")), now);
              }),
              UaStatus::BadSecurityPolicyRejected);
    OpenChannel();
    EXPECT_EQ(StatusOf([&] { channel.ReceiveOpen(client.Open(0), now); }),
              UaStatus::BadRequestTypeInvalid);
}

TEST_F(UaSecureChannelTest, OldTokenServesUntilTheClientUsesTheRenewedOne)
{
    OpenChannel();
    const quint32 oldToken = client.tokenId;
    // 8 s into the 10 s lifetime the client renews. The old token stays valid until the client
    // first uses the new one.
    now += 8s;
    client.Receive(channel.ReceiveOpen(client.Open(1, 10000), now));
    const quint32 newToken = client.tokenId;
    ASSERT_NE(newToken, oldToken);

    client.tokenId = oldToken;
    EXPECT_EQ(SendRead(), UaStatus::Good);
    client.tokenId = newToken;
    EXPECT_EQ(SendRead(), UaStatus::Good);
    client.tokenId = oldToken;
    EXPECT_EQ(SendRead(), UaStatus::BadSecureChannelTokenUnknown);
}

TEST_F(UaSecureChannelTest, TokenExpiresAfterItsLifetimeAndAQuarter)
{
    OpenChannel();
    // With a 10000 ms lifetime, expiry comes after 12500 ms: 12400 ms is still accepted, and 12600
    // ms is refused.
    now += 12400ms;
    EXPECT_FALSE(channel.Expired(now));
    EXPECT_EQ(SendRead(), UaStatus::Good);
    now += 200ms;
    EXPECT_TRUE(channel.Expired(now));
    EXPECT_EQ(SendRead(), UaStatus::BadSecureChannelTokenUnknown);
}

TEST_F(UaSecureChannelTest, SequenceNumbersMustFollowOneAnother)
{
    OpenChannel();
    EXPECT_EQ(SendRead(), UaStatus::Good);
    // Skipping one number is refused.
    ++client.nextSequenceNumber;
    EXPECT_EQ(SendRead(), UaStatus::BadSequenceNumberInvalid);
}

TEST_F(UaSecureChannelTest, SequenceNumbersWrapBelow1024)
{
    UaSecureChannel wrapping(9, limits, {});
    UaTestClient other;
    // The channel opens with a sequence number near the top of the 32-bit range. The next message
    // then uses 3, which is accepted as a wrap because it is below 1024.
    other.nextSequenceNumber = 4294967000u;
    other.Receive(wrapping.ReceiveOpen(other.Open(0), now));
    other.nextSequenceNumber = 3;
    const QByteArray chunk = other.Read({{UaNodeId::Numeric(2259), UaAttribute::Value}});
    EXPECT_TRUE(wrapping.ReceiveMessage(ChunkOf(chunk), now));
}

TEST_F(UaSecureChannelTest, ChunksMakeOneRequestAndAbortDropsIt)
{
    OpenChannel();
    // Forty nodes make the body far larger than 100, so the request splits into more than three
    // chunks.
    std::vector<std::pair<UaNodeId, UaAttribute>> nodes(
        40, {UaNodeId::Numeric(2259), UaAttribute::Value});
    const auto chunks = SplitChunks(client.Request(
        UaId::ReadRequest,
        [&](UaBinaryEncoder& e) {
            e.WriteDouble(0);
            e.WriteUInt32(0);
            e.WriteArrayLength(static_cast<qsizetype>(nodes.size()));
            for (const auto& node : nodes) {
                e.WriteNodeId(node.first);
                e.WriteUInt32(13);
                e.WriteString({});
                e.WriteQualifiedName({});
            }
        },
        100));
    ASSERT_GT(chunks.size(), 3u);
    // Every chunk but the last yields nothing. The last yields the whole request, whose body
    // starts with the ReadRequest type id.
    for (size_t i = 0; i + 1 < chunks.size(); ++i)
        EXPECT_FALSE(channel.ReceiveMessage(ChunkOf(chunks[i]), now));
    const auto request = channel.ReceiveMessage(ChunkOf(chunks.back()), now);
    ASSERT_TRUE(request);
    UaBinaryDecoder body(request->body);
    EXPECT_TRUE(body.ReadNodeId().IsNumeric(UaId::ReadRequest));

    // An aborted request leaves nothing behind: the next one stands alone.
    auto aborted = SplitChunks(client.Request(
        UaId::ReadRequest, [](UaBinaryEncoder& e) { e.WriteDouble(0); }, 4));
    EXPECT_FALSE(channel.ReceiveMessage(ChunkOf(aborted[0]), now));
    // Setting byte 3 to 'A' turns the second chunk into an abort. The channel then returns nothing
    // and drops the partial request.
    aborted[1][3] = 'A';
    EXPECT_FALSE(channel.ReceiveMessage(ChunkOf(aborted[1]), now));
    // The aborted chunk's sequence number sits at offset 16. The next message must follow it,
    // because the abort still used up that number.
    client.nextSequenceNumber = qFromLittleEndian<quint32>(aborted[1].constData() + 16) + 1;
    EXPECT_EQ(SendRead(), UaStatus::Good);
}

TEST_F(UaSecureChannelTest, TooManyChunksEndTheChannel)
{
    // At most three chunks per request. The size of 1 splits the request into more pieces than
    // that, and the channel ends with BadTcpMessageTooLarge.
    limits.maxRequestChunkCount = 3;
    OpenChannel();
    const auto chunks = SplitChunks(client.Request(
        UaId::ReadRequest, [](UaBinaryEncoder& e) { e.WriteDouble(0); }, 1));
    quint32 status = UaStatus::Good;
    for (const QByteArray& chunk : chunks) {
        status = StatusOf([&] { channel.ReceiveMessage(ChunkOf(chunk), now); });
        if (status != UaStatus::Good)
            break;
    }
    EXPECT_EQ(status, UaStatus::BadTcpMessageTooLarge);
}

TEST_F(UaSecureChannelTest, ResponsesAreCutToTheClientsBufferAndLimits)
{
    OpenChannel();
    // With 24 header bytes on each chunk and 8192 bytes per chunk at most, the 20000-byte body
    // needs three chunks: 'C', 'C', then 'F'.
    const QByteArray body(20000, 'x');
    const auto encoded = channel.EncodeResponse(5, body);
    ASSERT_TRUE(encoded);
    const auto chunks = SplitChunks(*encoded);
    ASSERT_EQ(chunks.size(), 3u);
    QByteArray joined;
    for (size_t i = 0; i < chunks.size(); ++i) {
        EXPECT_LE(chunks[i].size(), 8192);
        EXPECT_EQ(chunks[i][3], i + 1 == chunks.size() ? 'F' : 'C');
        joined += chunks[i].mid(24);
    }
    EXPECT_EQ(joined, body);

    // A third field of 2, when three chunks are needed, and a second field of 1000, below the
    // 20000-byte body, each make EncodeResponse return nothing.
    UaSecureChannel limited(9, limits, UaSendLimits{8192, 0, 2});
    EXPECT_FALSE(limited.EncodeResponse(5, body));
    UaSecureChannel small(10, limits, UaSendLimits{8192, 1000, 0});
    EXPECT_FALSE(small.EncodeResponse(5, body));
}
