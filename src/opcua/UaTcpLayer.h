#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// The UA TCP layer: the 8-byte chunk header, Hello/Acknowledge/Error, and the
// cutting of a byte stream into whole chunks.

constexpr int UaChunkHeaderSize = 8;
// No peer may offer buffers smaller than this.
constexpr quint32 UaMinBufferSize = 8192;
constexpr int UaMaxEndpointUrlLength = 4096;

enum class UaMessageKind { Hello, Acknowledge, Error, ReverseHello, Open, Close, Message };

struct UaChunk {
    UaMessageKind kind = UaMessageKind::Message;
    char chunkType = 'F'; // 'F' final, 'C' intermediate, 'A' abort
    QByteArrayView bytes; // the whole chunk, header included
};

// Collects received bytes and hands out whole chunks.
class UaChunkReader {
public:
    explicit UaChunkReader(quint32 maxChunkSize) : maxChunkSize_(maxChunkSize) {}

    void SetMaxChunkSize(quint32 size) { maxChunkSize_ = size; }
    void Append(QByteArrayView data);
    // The next whole chunk, valid until the next call of Append or Next;
    // nothing while the chunk is incomplete. Throws UaProtocolError for a
    // header that no valid chunk has.
    std::optional<UaChunk> Next();

private:
    QByteArray buffer_;
    qsizetype start_ = 0;
    quint32 maxChunkSize_;
};

struct UaHello {
    quint32 protocolVersion = 0;
    quint32 receiveBufferSize = 0;
    quint32 sendBufferSize = 0;
    quint32 maxMessageSize = 0;
    quint32 maxChunkCount = 0;
    QString endpointUrl;
};

struct UaAcknowledge {
    quint32 protocolVersion = 0;
    quint32 receiveBufferSize = 0;
    quint32 sendBufferSize = 0;
    quint32 maxMessageSize = 0;
    quint32 maxChunkCount = 0;
};

// The Hello's fields from the whole chunk; throws UaProtocolError.
UaHello DecodeHello(QByteArrayView chunk);
QByteArray EncodeHello(const UaHello& hello);
QByteArray EncodeAcknowledge(const UaAcknowledge& acknowledge);
QByteArray EncodeError(quint32 status, const QString& reason);

// Starts a chunk in out with a size to be patched by FinishChunk.
void BeginChunk(QByteArray& out, const char messageType[3], char chunkType);
void FinishChunk(QByteArray& out, qsizetype chunkStart);
