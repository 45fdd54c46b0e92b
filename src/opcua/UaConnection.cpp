/*
 * Turns received bytes into bytes to send for one connection. ReceiveData feeds the chunk reader
 * and hands each whole chunk, by its kind, to the Hello handling or, after Hello, to the secure
 * channel, whose requests the server answers. The channel is made on the first chunk after Hello
 * and is released with the connection. output_ gathers acknowledgements, responses and Error
 * messages until TakeBytesToSend takes them. Any UaProtocolError ends the connection through Fail,
 * and CheckTimeouts ends it when a deadline passes.
 */
#include "UaConnection.h"

#include "UaCertificateValidator.h"
#include "UaErrors.h"
#include "UaMessageHeaders.h"
#include "UaStatusCodes.h"

#include <algorithm>

// The reader starts at the smallest buffer size until Hello sets the negotiated chunk size, and
// the first deadline is the Hello timeout counted from the accept.
UaConnection::UaConnection(UaServer& server, SystemTimePoint now, QString peer)
    : server_(server), peer_(std::move(peer)), acceptedAt_(now), reader_(UaMinBufferSize),
      deadline_(now + server.Limits().helloTimeout)
{}

UaConnection::~UaConnection()
{
    Close();
}

void UaConnection::ReceiveData(QByteArrayView data, SystemTimePoint now)
{
    if (state_ == State::Closed)
        return;
    reader_.Append(data);
    try {
        // The loop stops once a chunk closes the connection, so bytes after a CLO are not handled.
        while (state_ != State::Closed) {
            const std::optional<UaChunk> chunk = reader_.Next();
            if (!chunk)
                break;
            HandleChunk(*chunk, now);
        }
    } catch (const UaProtocolError& error) {
        // The refused certificate is read before Fail, because Fail closes the connection and
        // resets the channel together with its security state.
        if (channel_) {
            if (const auto& refused = channel_->Security().Refused())
                server_.Items().CertificateRefused(ThumbprintText(refused->thumbprint),
                                                   CertificateStatusName(refused->status), peer_);
        }
        Fail(error.Status(), QString::fromUtf8(error.what()));
    }
}

QByteArray UaConnection::TakeBytesToSend()
{
    return std::exchange(output_, QByteArray());
}

void UaConnection::CheckTimeouts(SystemTimePoint now)
{
    if (state_ == State::Closed)
        return;
    // Before a channel exists, deadline_ is the Hello deadline or, after Hello, the channel
    // deadline; after that, only token expiry and the time since an activated session was last
    // seen count.
    if (!channel_) {
        if (now > deadline_)
            Fail(UaStatus::BadRequestTimeout,
                 state_ == State::AwaitingHello
                     ? QStringLiteral("no Hello in time")
                     : QStringLiteral("no secure channel opened in time"));
    } else if (channel_->Expired(now)) {
        Fail(UaStatus::BadSecureChannelTokenUnknown, QStringLiteral("security token expired"));
    } else if (server_.Sessions().HasActivatedSession(channel_->ChannelId())) {
        // Refreshed on each check that finds an activated session, so the timeout below counts
        // from the last such check or from the channel's creation.
        sessionSeen_ = now;
    } else if (now - sessionSeen_ > server_.Limits().channelWithoutSessionTimeout) {
        Fail(UaStatus::BadTimeout, QStringLiteral("no activated session on the channel"));
    }
}

bool UaConnection::Idle() const
{
    return state_ == State::Closed || !channel_ ||
           !server_.Sessions().HasActivatedSession(channel_->ChannelId());
}

void UaConnection::HandleChunk(const UaChunk& chunk, SystemTimePoint now)
{
    if (state_ == State::AwaitingHello) {
        if (chunk.kind != UaMessageKind::Hello)
            throw UaProtocolError(UaStatus::BadTcpMessageTypeInvalid, "expected Hello");
        HandleHello(chunk, now);
        return;
    }
    switch (chunk.kind) {
    case UaMessageKind::Open:
        // 'F' marks a final chunk, so OPN and CLO must each arrive whole in one chunk.
        if (chunk.chunkType != 'F')
            throw UaProtocolError(UaStatus::BadTcpMessageTypeInvalid, "OPN in several chunks");
        output_.append(Channel(now).ReceiveOpen(chunk.bytes, now));
        return;
    case UaMessageKind::Message:
        HandleMessage(chunk, now);
        return;
    case UaMessageKind::Close:
        if (chunk.chunkType != 'F')
            throw UaProtocolError(UaStatus::BadTcpMessageTypeInvalid, "CLO in several chunks");
        Channel(now).ReceiveClose(chunk.bytes, now);
        Close();
        return;
    default:
        throw UaProtocolError(UaStatus::BadTcpMessageTypeInvalid, "message type not valid now");
    }
}

void UaConnection::HandleHello(const UaChunk& chunk, SystemTimePoint now)
{
    if (chunk.chunkType != 'F')
        throw UaProtocolError(UaStatus::BadTcpMessageTypeInvalid, "Hello in several chunks");
    const UaHello hello = DecodeHello(chunk.bytes);
    if (hello.receiveBufferSize < UaMinBufferSize || hello.sendBufferSize < UaMinBufferSize)
        throw UaProtocolError(UaStatus::BadTcpNotEnoughResources, "buffers below 8192 bytes");
    const UaLimits& limits = server_.Limits();
    UaAcknowledge acknowledge;
    // Each size is capped by the peer's opposite buffer: with a receive limit of 65536 and a peer
    // send buffer of 16384, chunks read are at most 16384 bytes.
    acknowledge.receiveBufferSize = std::min(limits.receiveBufferSize, hello.sendBufferSize);
    acknowledge.sendBufferSize = std::min(limits.sendBufferSize, hello.receiveBufferSize);
    acknowledge.maxMessageSize = limits.maxRequestMessageSize;
    acknowledge.maxChunkCount = limits.maxRequestChunkCount;
    reader_.SetMaxChunkSize(acknowledge.receiveBufferSize);
    // Responses are cut to the peer's receive buffer and to its own message size and chunk count
    // limits.
    sendLimits_ = {acknowledge.sendBufferSize, hello.maxMessageSize, hello.maxChunkCount};
    output_.append(EncodeAcknowledge(acknowledge));
    state_ = State::Connected;
    deadline_ = now + limits.openChannelTimeout;
}

void UaConnection::HandleMessage(const UaChunk& chunk, SystemTimePoint now)
{
    std::optional<UaRequestMessage> request = Channel(now).ReceiveMessage(chunk, now);
    if (!request)
        return;
    const std::optional<UaServer::Response> response =
        server_.HandleRequest(channel_->ChannelId(), request->requestId, request->body, now);
    // A missing response is one the server sends later through SendResponse; if neither the answer
    // nor a fault fits, the connection fails.
    if (response && !Answer(request->requestId, response->body, response->requestHandle))
        throw UaProtocolError(UaStatus::BadResponseTooLarge, "the client takes no answer at all");
}

void UaConnection::SendResponse(quint32 requestId, const QByteArray& body, quint32 requestHandle)
{
    // A later answer that fits nowhere, not even as a fault, is dropped.
    if (channel_)
        Answer(requestId, body, requestHandle);
}

bool UaConnection::Answer(quint32 requestId, const QByteArray& body, quint32 requestHandle)
{
    // EncodeResponse gives no chunks when the body does not fit the send limits; a small
    // ServiceFault carrying the client's request handle is tried in its place.
    if (auto chunks = channel_->EncodeResponse(requestId, body)) {
        output_.append(*chunks);
        return true;
    }
    // The fault needs no time stamp of its own: the answer is refused, not late.
    const QByteArray fault = EncodeServiceFault(0, requestHandle, UaStatus::BadResponseTooLarge);
    const auto faultChunks = channel_->EncodeResponse(requestId, fault);
    if (!faultChunks)
        return false;
    output_.append(*faultChunks);
    return true;
}

UaSecureChannel& UaConnection::Channel(SystemTimePoint now)
{
    if (!channel_) {
        // The server may refuse a new channel when too many are open.
        const std::optional<quint32> id = server_.OpenChannel(*this, peer_);
        if (!id)
            throw UaProtocolError(UaStatus::BadTcpNotEnoughResources, "too many secure channels");
        channel_.emplace(*id, server_.Limits(), sendLimits_, server_.Security(),
                         [this](int count) { return server_.Sessions().RandomBytes(count); });
        server_.SetChannelSecurity(*id, &channel_->Security());
        sessionSeen_ = now;
    }
    return *channel_;
}

void UaConnection::Fail(quint32 status, const QString& reason)
{
    output_.append(EncodeError(status, reason));
    Close();
}

void UaConnection::Close()
{
    // Resetting channel_ means repeated calls release the channel at the server only once.
    if (channel_) {
        server_.CloseChannel(channel_->ChannelId());
        channel_.reset();
    }
    state_ = State::Closed;
}
