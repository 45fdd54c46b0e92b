/*
 * Runs the server side of one secure channel: ReceiveOpen issues or renews tokens, ReceiveMessage
 * checks and joins request chunks, ReceiveClose ends the channel, and EncodeResponse cuts
 * responses into sealed chunks. Every incoming path checks the sequence number against the last
 * one received, and MSG and CLO also check the channel id and token. UaChannelSecurity does the
 * decrypting, signing and key derivation. state_ decides which calls are accepted, and a renewed
 * token waits in renewed_ until CheckToken sees the client use it.
 */
#include "UaSecureChannel.h"

#include "UaBinaryDecoder.h"
#include "UaBinaryEncoder.h"
#include "UaErrors.h"
#include "UaMessageHeaders.h"
#include "UaStatusCodes.h"
#include "UaWellKnownIds.h"

#include <algorithm>

namespace {

// Sequence number, request id.
constexpr int SequenceHeaderSize = 8;
// Sequence numbers wrap to a small number past this value.
constexpr quint32 LastSequenceNumberBeforeWrap = 4294966271u;

// Numbered as the request type is sent in an OpenSecureChannelRequest.
enum class RequestType : quint32 { Issue = 0, Renew = 1 };

} // namespace

UaSecureChannel::UaSecureChannel(quint32 channelId, const UaLimits& limits, UaSendLimits sendLimits,
                                 const UaServerSecurity& security, UaRandomSource random)
    : channelId_(channelId), limits_(limits), sendLimits_(sendLimits), random_(std::move(random)),
      security_(security)
{}

const UaServerSecurity& UaSecureChannel::NoneOnly()
{
    // One default built on first use and shared by every channel that is given no security.
    static const UaServerSecurity none;
    return none;
}

QByteArray UaSecureChannel::ReceiveOpen(QByteArrayView chunk, SystemTimePoint now)
{
    if (state_ == State::Closed)
        throw UaProtocolError(UaStatus::BadSecureChannelClosed, "channel closed");
    // After the chunk header come the channel id, policy and certificates; AcceptHeader has to see
    // them before OpenAsymmetric, which is told where the headers end.
    UaBinaryDecoder securityHeader(chunk.sliced(UaChunkHeaderSize));
    const quint32 headerChannelId = securityHeader.ReadUInt32();
    const QString policy = securityHeader.ReadString();
    const QByteArray senderCertificate = securityHeader.ReadByteString();
    const QByteArray receiverThumbprint = securityHeader.ReadByteString();
    security_.AcceptHeader(policy, senderCertificate, receiverThumbprint, now);
    const QByteArray plain =
        security_.OpenAsymmetric(chunk, chunk.size() - securityHeader.Remaining());

    UaBinaryDecoder decoder(plain);
    const quint32 sequenceNumber = decoder.ReadUInt32();
    const quint32 requestId = decoder.ReadUInt32();
    if (!decoder.ReadNodeId().IsNumeric(UaId::OpenSecureChannelRequest))
        throw UaProtocolError(UaStatus::BadDecodingError, "OPN without OpenSecureChannelRequest");
    const UaRequestHeader header = ReadRequestHeader(decoder);
    decoder.ReadUInt32(); // client protocol version
    const auto requestType = static_cast<RequestType>(decoder.ReadUInt32());
    const auto securityMode = static_cast<UaSecurityMode>(decoder.ReadUInt32());
    const QByteArray clientNonce = decoder.ReadByteString();
    const std::chrono::milliseconds requestedLifetime(decoder.ReadUInt32());

    // Issue is valid only on a fresh channel and Renew only on an open one; Issue on an open
    // channel ends in BadRequestTypeInvalid.
    const bool issue = requestType == RequestType::Issue && state_ == State::Fresh;
    const bool renew = requestType == RequestType::Renew && state_ == State::Open;
    // The mode is fixed at the first open; it is taken before the request type is checked.
    if (state_ == State::Fresh)
        security_.AcceptMode(securityMode);
    else if (securityMode != security_.Mode())
        throw UaProtocolError(UaStatus::BadSecurityModeRejected, "the renewal changes the mode");
    if (!issue && !renew)
        throw UaProtocolError(UaStatus::BadRequestTypeInvalid, "OPN request type not valid now");
    // On Issue the header's channel id is not checked, because the id is only handed out in this
    // response.
    if (renew)
        CheckChannelId(headerChannelId);
    // The OPN sequence number also starts or continues the received sequence that MSG and CLO must
    // follow.
    CheckSequenceNumber(sequenceNumber);

    // Under None the nonce is empty, not null, as clients expect.
    const QByteArray serverNonce =
        security_.Policy() ? random_(UaSecurityPolicy::NonceLength) : QByteArray("");
    Token token;
    token.id = nextTokenId_++;
    token.createdAt = now;
    // A requested 0 gets the maximum; otherwise it is clamped, so with limits of 10 s and 1 h a
    // request for 2 h gets 1 h.
    token.lifetime =
        requestedLifetime.count() == 0
            ? limits_.maxChannelLifetime
            : std::clamp(requestedLifetime, limits_.minChannelLifetime, limits_.maxChannelLifetime);
    token.keys = security_.DeriveKeys(clientNonce, serverNonce);
    // A renewal parks the token in renewed_ and leaves current_ in use; a second renewal before
    // the switch replaces the parked one.
    if (state_ == State::Fresh) {
        current_ = token;
        state_ = State::Open;
    } else {
        renewed_ = token;
    }

    QByteArray body;
    UaBinaryEncoder encoder(body);
    // The send sequence is shared with MSG responses, so OPN and MSG numbers follow each other.
    encoder.WriteUInt32(NextSendSequenceNumber());
    encoder.WriteUInt32(requestId);
    encoder.WriteNodeId(UaNodeId::Numeric(UaId::OpenSecureChannelResponse));
    WriteResponseHeader(encoder, ToUaDateTime(now), header.requestHandle, UaStatus::Good);
    encoder.WriteUInt32(0); // server protocol version
    encoder.WriteUInt32(channelId_);
    encoder.WriteUInt32(token.id);
    encoder.WriteDateTime(ToUaDateTime(token.createdAt));
    encoder.WriteUInt32(static_cast<quint32>(token.lifetime.count()));
    encoder.WriteByteString(serverNonce);
    return security_.SealAsymmetric(channelId_, body);
}

std::optional<UaRequestMessage> UaSecureChannel::ReceiveMessage(const UaChunk& chunk,
                                                                SystemTimePoint now)
{
    if (state_ != State::Open)
        throw UaProtocolError(UaStatus::BadTcpSecureChannelUnknown, "no open secure channel");
    // Channel and token ids are read before decryption; CheckToken may switch to the renewed
    // token, and only then does OpenSymmetric take current_.keys.
    UaBinaryDecoder ids(chunk.bytes.sliced(UaChunkHeaderSize));
    CheckChannelId(ids.ReadUInt32());
    CheckToken(ids.ReadUInt32(), now);
    const QByteArray plain = security_.OpenSymmetric(chunk.bytes, current_.keys);
    UaBinaryDecoder decoder(plain);
    CheckSequenceNumber(decoder.ReadUInt32());
    const quint32 requestId = decoder.ReadUInt32();

    // An abort chunk drops the parts only of the request being joined; one for another request id
    // is ignored.
    if (chunk.chunkType == 'A') {
        // The client gave up on this request: forget its parts, answer nothing.
        if (partialRequestId_ == requestId) {
            partialRequestId_.reset();
            partialBody_.clear();
        }
        return std::nullopt;
    }
    // Only one request is joined at a time; a chunk of another request before the final one is an
    // error.
    if (partialRequestId_ && *partialRequestId_ != requestId)
        throw UaProtocolError(UaStatus::BadDecodingError, "chunks of two requests interleaved");
    if (!partialRequestId_) {
        partialRequestId_ = requestId;
        partialChunks_ = 0;
        partialSize_ = 0;
    }
    ++partialChunks_;
    // Whole chunk sizes are counted, headers and security included, and the limits are checked on
    // every chunk, so an oversized request fails before its final chunk.
    partialSize_ += static_cast<quint32>(chunk.bytes.size());
    if (partialChunks_ > limits_.maxRequestChunkCount ||
        partialSize_ > limits_.maxRequestMessageSize)
        throw UaProtocolError(UaStatus::BadTcpMessageTooLarge, "request too large");
    // Rest is what follows the sequence header: the body's part in this chunk.
    partialBody_.append(decoder.Rest());
    if (chunk.chunkType == 'C')
        return std::nullopt;

    // The body is moved out and the buffer reset to empty; the counters are reset by the next
    // request's first chunk.
    UaRequestMessage request{requestId, std::move(partialBody_)};
    partialBody_ = QByteArray();
    partialRequestId_.reset();
    return request;
}

void UaSecureChannel::ReceiveClose(QByteArrayView chunk, SystemTimePoint now)
{
    if (state_ != State::Open)
        throw UaProtocolError(UaStatus::BadTcpSecureChannelUnknown, "no open secure channel");
    UaBinaryDecoder ids(chunk.sliced(UaChunkHeaderSize));
    CheckChannelId(ids.ReadUInt32());
    CheckToken(ids.ReadUInt32(), now);
    const QByteArray plain = security_.OpenSymmetric(chunk, current_.keys);
    UaBinaryDecoder decoder(plain);
    CheckSequenceNumber(decoder.ReadUInt32());
    // Nothing is sent back; any later OPN, MSG or CLO throws.
    state_ = State::Closed;
}

std::optional<QByteArray> UaSecureChannel::EncodeResponse(quint32 requestId, QByteArrayView body)
{
    // Each chunk's plaintext loses 8 bytes to the sequence header; with 8000 left per chunk a
    // 20000-byte body takes 3 chunks, and an empty body still takes 1.
    const qsizetype payloadPerChunk =
        security_.MaxPlainPerChunk(sendLimits_.chunkSize) - SequenceHeaderSize;
    const qsizetype chunkCount =
        std::max<qsizetype>(1, (body.size() + payloadPerChunk - 1) / payloadPerChunk);
    // The server's own limit always counts; the client's limits count only when it gave them, 0
    // meaning none.
    if (body.size() > limits_.maxResponseMessageSize ||
        (sendLimits_.maxMessageSize && body.size() > sendLimits_.maxMessageSize) ||
        (sendLimits_.maxChunkCount && chunkCount > sendLimits_.maxChunkCount))
        return std::nullopt;

    QByteArray out;
    // The reserve counts the overhead of each chunk as chunkSize less its payload.
    out.reserve(body.size() + chunkCount * (sendLimits_.chunkSize - payloadPerChunk));
    QByteArray plain;
    for (qsizetype i = 0; i < chunkCount; ++i) {
        plain.clear();
        UaBinaryEncoder encoder(plain);
        encoder.WriteUInt32(NextSendSequenceNumber());
        encoder.WriteUInt32(requestId);
        plain.append(body.sliced(i * payloadPerChunk,
                                 std::min(payloadPerChunk, body.size() - i * payloadPerChunk)));
        // The last chunk is final and those before it are intermediate; all are sealed with the
        // current token, even while a renewed one waits.
        security_.AppendSymmetric(out, i + 1 == chunkCount ? 'F' : 'C', channelId_, current_.id,
                                  plain, current_.keys);
    }
    return out;
}

bool UaSecureChannel::Expired(SystemTimePoint now) const
{
    if (state_ != State::Open)
        return false;
    // While a renewed token waits, the channel's life is judged by it, not by the older current
    // token.
    return TokenExpired(renewed_ ? *renewed_ : current_, now);
}

void UaSecureChannel::CheckChannelId(quint32 id) const
{
    if (id != channelId_)
        throw UaProtocolError(UaStatus::BadTcpSecureChannelUnknown, "unknown secure channel id");
}

void UaSecureChannel::CheckToken(quint32 tokenId, SystemTimePoint now)
{
    // The first use of the renewed id promotes it; after that, the old token's id is rejected.
    if (renewed_ && tokenId == renewed_->id) {
        // The client has switched: the old token is gone.
        current_ = *renewed_;
        renewed_.reset();
    }
    if (tokenId != current_.id || TokenExpired(current_, now))
        throw UaProtocolError(UaStatus::BadSecureChannelTokenUnknown, "unknown or expired token");
}

void UaSecureChannel::CheckSequenceNumber(quint32 sequenceNumber)
{
    if (lastReceivedSequence_) {
        const quint32 last = *lastReceivedSequence_;
        // The first sequence number is taken as it is; after that only the next one, or a number
        // below 1024 once the last passed the wrap point, is accepted.
        const bool next = sequenceNumber == last + 1 ||
                          (last > LastSequenceNumberBeforeWrap && sequenceNumber < 1024);
        if (!next)
            throw UaProtocolError(UaStatus::BadSequenceNumberInvalid,
                                  "sequence number out of order");
    }
    lastReceivedSequence_ = sequenceNumber;
}

quint32 UaSecureChannel::NextSendSequenceNumber()
{
    // Sent numbers start at 1 and go back to 1 after the wrap point.
    lastSentSequence_ =
        lastSentSequence_ >= LastSequenceNumberBeforeWrap ? 1 : lastSentSequence_ + 1;
    return lastSentSequence_;
}

bool UaSecureChannel::TokenExpired(const Token& token, SystemTimePoint now) const
{
    // A quarter of the lifetime as grace, for a renewal under way.
    return now > token.createdAt + token.lifetime + token.lifetime / 4;
}
