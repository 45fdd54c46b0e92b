/*
 * Frames the UA TCP byte stream. Received bytes go into UaChunkReader::Append, and Next is then
 * called repeatedly to cut out whole chunks. Next checks the 8-byte header: a 3-byte message type,
 * a chunk type and a little-endian size. Hello is decoded, and Hello, Acknowledge and Error are
 * encoded through BeginChunk, which writes the header with a zero size, and FinishChunk, which
 * patches in the real size after the body.
 */
#include "UaTcpLayer.h"

#include "UaBinaryDecoder.h"
#include "UaBinaryEncoder.h"
#include "UaErrors.h"
#include "UaStatusCodes.h"

#include <QtEndian>

namespace {

std::optional<UaMessageKind> KindOf(QByteArrayView type)
{
    struct Known {
        const char* text;
        UaMessageKind kind;
    };
    static constexpr Known known[] = {
        {"HEL", UaMessageKind::Hello},   {"ACK", UaMessageKind::Acknowledge},
        {"ERR", UaMessageKind::Error},   {"RHE", UaMessageKind::ReverseHello},
        {"OPN", UaMessageKind::Open},    {"CLO", UaMessageKind::Close},
        {"MSG", UaMessageKind::Message},
    };
    for (const Known& candidate : known) {
        // The three bytes must equal one tag exactly; any other type gives nothing.
        if (type == QByteArrayView(candidate.text, 3))
            return candidate.kind;
    }
    return std::nullopt;
}

} // namespace

void UaChunkReader::Append(QByteArrayView data)
{
    // Consumed bytes are dropped once they make up most of the buffer, so
    // the buffer stays near the size of one chunk.
    if (start_ > 0 && start_ >= buffer_.size() / 2) {
        // For example, with 10000 bytes held and start_ at 6000, the first 6000 bytes go. Earlier
        // chunk views point into buffer_, which is why they are invalid after Append.
        buffer_.remove(0, start_);
        start_ = 0;
    }
    buffer_.append(data);
}

std::optional<UaChunk> UaChunkReader::Next()
{
    const qsizetype available = buffer_.size() - start_;
    if (available < UaChunkHeaderSize)
        return std::nullopt;
    const char* header = buffer_.constData() + start_;
    const auto kind = KindOf(QByteArrayView(header, 3));
    if (!kind)
        throw UaProtocolError(UaStatus::BadTcpMessageTypeInvalid, "unknown message type");
    const char chunkType = header[3];
    if (chunkType != 'F' && chunkType != 'C' && chunkType != 'A')
        throw UaProtocolError(UaStatus::BadTcpMessageTypeInvalid, "unknown chunk type");
    // The size covers the whole chunk, header included, so a header-only chunk has size 8.
    const quint32 size = qFromLittleEndian<quint32>(header + 4);
    if (size < UaChunkHeaderSize)
        throw UaProtocolError(UaStatus::BadTcpMessageTypeInvalid, "chunk shorter than its header");
    // The limit is checked before waiting for the rest, so an oversized declared size fails at
    // once instead of being buffered.
    if (size > maxChunkSize_)
        throw UaProtocolError(UaStatus::BadTcpMessageTooLarge, "chunk larger than the buffer");
    if (available < static_cast<qsizetype>(size))
        return std::nullopt;
    // The chunk is a view into buffer_ without a copy; start_ then moves past it.
    UaChunk chunk{*kind, chunkType, QByteArrayView(header, size)};
    start_ += size;
    return chunk;
}

UaHello DecodeHello(QByteArrayView chunk)
{
    // The body starts after the 8-byte header, decoded with limits that include
    // UaMaxEndpointUrlLength.
    UaBinaryDecoder decoder(chunk.sliced(UaChunkHeaderSize),
                            UaDecodingLimits{1, 0, UaMaxEndpointUrlLength});
    UaHello hello;
    hello.protocolVersion = decoder.ReadUInt32();
    hello.receiveBufferSize = decoder.ReadUInt32();
    hello.sendBufferSize = decoder.ReadUInt32();
    hello.maxMessageSize = decoder.ReadUInt32();
    hello.maxChunkCount = decoder.ReadUInt32();
    try {
        hello.endpointUrl = decoder.ReadString();
    } catch (const UaProtocolError& error) {
        // Only an exceeded limit is reported as a bad endpoint URL; every other error passes
        // through unchanged.
        if (error.Status() == UaStatus::BadEncodingLimitsExceeded)
            throw UaProtocolError(UaStatus::BadTcpEndpointUrlInvalid, "endpoint URL too long");
        throw;
    }
    return hello;
}

QByteArray EncodeHello(const UaHello& hello)
{
    QByteArray out;
    BeginChunk(out, "HEL", 'F');
    UaBinaryEncoder encoder(out);
    encoder.WriteUInt32(hello.protocolVersion);
    encoder.WriteUInt32(hello.receiveBufferSize);
    encoder.WriteUInt32(hello.sendBufferSize);
    encoder.WriteUInt32(hello.maxMessageSize);
    encoder.WriteUInt32(hello.maxChunkCount);
    encoder.WriteString(hello.endpointUrl);
    FinishChunk(out, 0);
    return out;
}

QByteArray EncodeAcknowledge(const UaAcknowledge& acknowledge)
{
    QByteArray out;
    BeginChunk(out, "ACK", 'F');
    UaBinaryEncoder encoder(out);
    encoder.WriteUInt32(acknowledge.protocolVersion);
    encoder.WriteUInt32(acknowledge.receiveBufferSize);
    encoder.WriteUInt32(acknowledge.sendBufferSize);
    encoder.WriteUInt32(acknowledge.maxMessageSize);
    encoder.WriteUInt32(acknowledge.maxChunkCount);
    FinishChunk(out, 0);
    return out;
}

QByteArray EncodeError(quint32 status, const QString& reason)
{
    QByteArray out;
    BeginChunk(out, "ERR", 'F');
    UaBinaryEncoder encoder(out);
    encoder.WriteStatusCode(status);
    encoder.WriteString(reason);
    FinishChunk(out, 0);
    return out;
}

void BeginChunk(QByteArray& out, const char messageType[3], char chunkType)
{
    out.append(messageType, 3);
    out.append(chunkType);
    // Four zero bytes reserve the size field at offset 4 for FinishChunk.
    out.append(4, '\0');
}

void FinishChunk(QByteArray& out, qsizetype chunkStart)
{
    // The size counts every byte from chunkStart to the end. For an Acknowledge, the 8-byte header
    // plus five 4-byte fields gives 28.
    UaBinaryEncoder(out).PatchUInt32(chunkStart + 4, static_cast<quint32>(out.size() - chunkStart));
}
