#pragma once

#include "UaResponseSink.h"
#include "UaSecureChannel.h"
#include "UaServer.h"

#include <optional>

// One TCP connection, without the socket: bytes that arrived go in with the
// current time; bytes to send and the wish to close come out.
//
//   AwaitingHello --HEL--> Connected --OPN/MSG/CLO--> ...
//
// Each step has a deadline, so that no peer holds a connection it does not
// use: Hello soon after the accept, the channel soon after Hello, and an
// activated session on the channel for all but a short while.
//
// The peer's protocol errors end in an Error message and a closed
// connection; a failure of the item server only fails its own request.
// Answers the server gives later (Publish) join the bytes to send.
class UaConnection final : public UaResponseSink {
public:
    // peer: the address the connection comes from.
    UaConnection(UaServer& server, SystemTimePoint now, QString peer = {});
    ~UaConnection() override;

    UaConnection(const UaConnection&) = delete;
    UaConnection& operator=(const UaConnection&) = delete;

    void ReceiveData(QByteArrayView data, SystemTimePoint now);
    // Everything produced since the last call.
    QByteArray TakeBytesToSend();
    // True once the connection should be closed after its last bytes are sent.
    bool IsClosed() const { return state_ == State::Closed; }
    // Ends a connection that missed a deadline, or whose channel expired.
    void CheckTimeouts(SystemTimePoint now);
    // True unless a client uses it: the connection may give way to a new one.
    bool Idle() const;
    SystemTimePoint AcceptedAt() const { return acceptedAt_; }
    const QString& Peer() const { return peer_; }
    bool HasChannel() const { return channel_.has_value(); }

    void SendResponse(quint32 requestId, const QByteArray& body, quint32 requestHandle) override;

private:
    enum class State { AwaitingHello, Connected, Closed };

    void HandleChunk(const UaChunk& chunk, SystemTimePoint now);
    void HandleHello(const UaChunk& chunk, SystemTimePoint now);
    void HandleMessage(const UaChunk& chunk, SystemTimePoint now);
    // The response, or a fault when it is too large; false when not even that fits.
    bool Answer(quint32 requestId, const QByteArray& body, quint32 requestHandle);
    UaSecureChannel& Channel(SystemTimePoint now);
    void Fail(quint32 status, const QString& reason);
    void Close();

    UaServer& server_;
    const QString peer_;
    const SystemTimePoint acceptedAt_;
    State state_ = State::AwaitingHello;
    UaChunkReader reader_;
    UaSendLimits sendLimits_;
    std::optional<UaSecureChannel> channel_;
    QByteArray output_;
    // Until the channel opens: when it must have happened.
    SystemTimePoint deadline_;
    // Once the channel is open: when it was last seen with an activated session.
    SystemTimePoint sessionSeen_;
};
