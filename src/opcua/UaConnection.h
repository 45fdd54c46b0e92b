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
// The peer's protocol errors end in an Error message and a closed
// connection; a failure of the item server only fails its own request.
// Answers the server gives later (Publish) join the bytes to send.
class UaConnection final : public UaResponseSink {
public:
    UaConnection(UaServer& server, SystemTimePoint now);
    ~UaConnection() override;

    UaConnection(const UaConnection&) = delete;
    UaConnection& operator=(const UaConnection&) = delete;

    void ReceiveData(QByteArrayView data, SystemTimePoint now);
    // Everything produced since the last call.
    QByteArray TakeBytesToSend();
    // True once the connection should be closed after its last bytes are sent.
    bool IsClosed() const { return state_ == State::Closed; }
    // Ends a connection that never opened a channel in time, or whose channel expired.
    void CheckTimeouts(SystemTimePoint now);

    void SendResponse(quint32 requestId, const QByteArray& body, quint32 requestHandle) override;

private:
    enum class State { AwaitingHello, Connected, Closed };

    void HandleChunk(const UaChunk& chunk, SystemTimePoint now);
    void HandleHello(const UaChunk& chunk);
    void HandleMessage(const UaChunk& chunk, SystemTimePoint now);
    // The response, or a fault when it is too large; false when not even that fits.
    bool Answer(quint32 requestId, const QByteArray& body, quint32 requestHandle);
    UaSecureChannel& Channel();
    void Fail(quint32 status, const QString& reason);
    void Close();

    UaServer& server_;
    State state_ = State::AwaitingHello;
    UaChunkReader reader_;
    UaSendLimits sendLimits_;
    std::optional<UaSecureChannel> channel_;
    QByteArray output_;
    SystemTimePoint channelDeadline_;
};
