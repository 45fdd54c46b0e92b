#pragma once

#include "DateTime.h"
#include "UaChannelSecurity.h"
#include "UaLimits.h"
#include "UaRandom.h"
#include "UaTcpLayer.h"

#include <QByteArray>
#include <optional>

// A whole request taken out of its chunks: the body begins with the
// request's type id.
struct UaRequestMessage {
    quint32 requestId = 0;
    QByteArray body;
};

// What the peer's Hello allows us to send.
struct UaSendLimits {
    quint32 chunkSize = UaMinBufferSize;
    quint32 maxMessageSize = 0; // 0: no limit
    quint32 maxChunkCount = 0;  // 0: no limit
};

// One secure channel, secured as the client chose among what the server
// offers (UaChannelSecurity). States:
//
//   Fresh --OPN Issue--> Open --OPN Renew--> Open --CLO--> Closed
//
// Anything else in a state is a protocol error. Tokens: a renewal issues a
// new token while the old one stays valid until the client first uses the
// new one. Chunks of a request are put together here, their sequence numbers
// checked; responses are cut into chunks here.
class UaSecureChannel {
public:
    enum class State { Fresh, Open, Closed };

    // security: what the server offers; None alone unless given.
    UaSecureChannel(quint32 channelId, const UaLimits& limits, UaSendLimits sendLimits,
                    const UaServerSecurity& security = NoneOnly(),
                    UaRandomSource random = SystemRandomBytes);
    static const UaServerSecurity& NoneOnly();

    State CurrentState() const { return state_; }
    quint32 ChannelId() const { return channelId_; }
    const UaChannelSecurity& Security() const { return security_; }

    // An OPN chunk; returns the OPN response chunk. Throws UaProtocolError.
    QByteArray ReceiveOpen(QByteArrayView chunk, SystemTimePoint now);
    // A MSG chunk; returns the request when this chunk completes it.
    std::optional<UaRequestMessage> ReceiveMessage(const UaChunk& chunk, SystemTimePoint now);
    // A CLO chunk: the channel ends without an answer.
    void ReceiveClose(QByteArrayView chunk, SystemTimePoint now);

    // The response's chunks; nothing when it is more than the client takes.
    std::optional<QByteArray> EncodeResponse(quint32 requestId, QByteArrayView body);

    // True when the token in use has outlived its lifetime without renewal.
    bool Expired(SystemTimePoint now) const;

private:
    struct Token {
        quint32 id = 0;
        SystemTimePoint createdAt;
        std::chrono::milliseconds lifetime{0};
        std::optional<UaChannelSecurity::Keys> keys;
    };

    void CheckChannelId(quint32 id) const;
    void CheckToken(quint32 tokenId, SystemTimePoint now);
    void CheckSequenceNumber(quint32 sequenceNumber);
    quint32 NextSendSequenceNumber();
    bool TokenExpired(const Token& token, SystemTimePoint now) const;

    const quint32 channelId_;
    const UaLimits& limits_;
    const UaSendLimits sendLimits_;
    const UaRandomSource random_;
    UaChannelSecurity security_;
    State state_ = State::Fresh;

    Token current_;
    std::optional<Token> renewed_;
    quint32 nextTokenId_ = 1;

    std::optional<quint32> lastReceivedSequence_;
    quint32 lastSentSequence_ = 0;

    // The request being put together from intermediate chunks.
    std::optional<quint32> partialRequestId_;
    QByteArray partialBody_;
    quint32 partialChunks_ = 0;
    quint32 partialSize_ = 0;
};
