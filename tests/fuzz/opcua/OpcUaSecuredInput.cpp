/*
 * Turns a secured fuzz input into chunks on a real secured channel. Byte 1 picks the policy, the
 * mode and whether a session is made; the rest is a run of records. The first time a choice is
 * seen, Reopen opens the channel through Open: a hello, an RSA-secured OpenSecureChannel and,
 * optionally, CreateSession and ActivateSession. It stores what was sent and replays it on later
 * runs, which works because the server's random source repeats. FeedSecuredInput then seals each
 * record with the channel's keys, or writes it unsealed, and adds every server answer to the
 * caller's output.
 */
#include "OpcUaSecuredInput.h"

#include "UaBinaryDecoder.h"
#include "UaBinaryEncoder.h"
#include "UaCertificate.h"
#include "UaChannelSecurity.h"
#include "UaErrors.h"
#include "UaMessageHeaders.h"
#include "UaTcpLayer.h"
#include "UaWellKnownIds.h"

#include <QtEndian>
#include <map>

namespace {

// Chunk header, channel id, token id.
constexpr int SymmetricHeaderSize = UaChunkHeaderSize + 8;
// Seal and Unseal use these sizes for every policy choice.
constexpr int SignatureSize = UaSecurityPolicy::SymmetricSignatureSize;
constexpr int BlockSize = UaSecurityPolicy::SymmetricBlockSize;
// The same URI goes into the client's certificate and into its CreateSession description, so the
// two agree.
const QString ClientUri = QStringLiteral("urn:taskvane:fuzz:client");

// One of the channel setups an input can pick: a policy, a security mode, and whether a session is
// created and activated on top of the channel.
struct Choice {
    const UaSecurityPolicy* policy = nullptr;
    UaSecurityMode mode = UaSecurityMode::SignAndEncrypt;
    bool session = false;
};

// Bits 0-1 pick the policy, taken modulo the number of policies; bit 2 picks Sign over
// SignAndEncrypt; bit 3 asks for a session. For example, 0x0D gives policy 1 (modulo the count),
// Sign and a session.
Choice ChoiceOf(quint8 byte)
{
    const std::vector<UaSecurityPolicy>& policies = UaSecurityPolicy::All();
    return {&policies[(byte & 3) % policies.size()],
            byte & 4 ? UaSecurityMode::Sign : UaSecurityMode::SignAndEncrypt, (byte & 8) != 0};
}

// The channel as the client knows it once open. The server's random source
// repeats, so every run of one choice opens the same channel: its opening is
// worked out once and then replayed.
struct OpenChannel {
    QByteArray opening; // what the client sent to open it (and the session)
    UaChannelSecurity::Keys keys;
    quint32 channelId = 0;
    quint32 tokenId = 0;
    // The open request used 1 for both numbers, and each session request uses one more; the
    // records continue from here.
    quint32 nextSequenceNumber = 1;
    quint32 nextRequestId = 1;
    // This stays default when no session is made.
    UaNodeId authenticationToken;
};

struct Record {
    quint8 flags = 0;
    QByteArray bytes;
};

// Each record is a flag byte, a little-endian 16-bit length and that many bytes, cut short at the
// end of the input; fewer than three trailing bytes are dropped. For example, 05 04 00 AA BB gives
// flags 5 and bytes AA BB.
std::vector<Record> RecordsOf(QByteArrayView input)
{
    std::vector<Record> records;
    for (qsizetype at = 0; at + 3 <= input.size();) {
        const quint8 flags = quint8(input[at]);
        const qsizetype length = qFromLittleEndian<quint16>(input.data() + at + 1);
        at += 3;
        const qsizetype taken = std::min(length, input.size() - at);
        records.push_back({flags, input.sliced(at, taken).toByteArray()});
        at += taken;
    }
    return records;
}

// Reads each chunk's size as little-endian at offset 4 of its header. Splitting stops at the first
// size that is below a header or runs past the end, so a partial tail is left out.
std::vector<QByteArrayView> ChunksOf(QByteArrayView bytes)
{
    std::vector<QByteArrayView> chunks;
    for (qsizetype at = 0; at + UaChunkHeaderSize <= bytes.size();) {
        const qsizetype size = qFromLittleEndian<quint32>(bytes.data() + at + 4);
        if (size < UaChunkHeaderSize || size > bytes.size() - at)
            break;
        chunks.push_back(bytes.sliced(at, size));
        at += size;
    }
    return chunks;
}

// Prepends the sequence number and request id that begin each symmetric chunk's plain part.
QByteArray Sequenced(quint32 sequenceNumber, quint32 requestId, QByteArrayView body)
{
    QByteArray plain;
    UaBinaryEncoder encoder(plain);
    encoder.WriteUInt32(sequenceNumber);
    encoder.WriteUInt32(requestId);
    plain.append(body);
    return plain;
}

// Builds a request from its type's node id, a request header carrying the session token, and then
// the fields that writeBody adds.
QByteArray RequestBody(quint32 type, const UaNodeId& authenticationToken,
                       const std::function<void(UaBinaryEncoder&)>& writeBody)
{
    QByteArray body;
    UaBinaryEncoder encoder(body);
    encoder.WriteNodeId(UaNodeId::Numeric(type));
    UaRequestHeader header;
    header.authenticationToken = authenticationToken;
    WriteRequestHeader(encoder, header);
    writeBody(encoder);
    return body;
}

// Both options let inputs send chunks the server must reject: ownPadding pads with zeros instead
// of proper padding, and spoiled flips one signature bit.
struct SealOptions {
    bool ownPadding = false;
    bool spoiled = false;
};

// A chunk as the client sends it: the plain part (sequence header and body)
// signed and, in SignAndEncrypt, padded and encrypted with the client's keys.
QByteArray Seal(const char messageType[3], char chunkType, quint32 channelId, quint32 tokenId,
                QByteArray plain, const UaChannelSecurity::Keys& keys, UaSecurityMode mode,
                SealOptions options = {})
{
    QByteArray out;
    BeginChunk(out, messageType, chunkType);
    UaBinaryEncoder encoder(out);
    encoder.WriteUInt32(channelId);
    encoder.WriteUInt32(tokenId);
    const bool encrypted = mode == UaSecurityMode::SignAndEncrypt;
    // Zero padding brings the plain part plus signature to whole blocks. With a 16-byte block and
    // a 32-byte signature, a 21-byte plain part gets 11 zeros, which makes 64 bytes.
    if (encrypted && !options.ownPadding)
        plain.append(MessagePadding(plain.size(), SignatureSize, BlockSize, false));
    else if (encrypted)
        plain.append(
            QByteArray((BlockSize - (plain.size() + SignatureSize) % BlockSize) % BlockSize, '\0'));
    // The size is written before signing because the signature covers the header bytes as well as
    // the plain part.
    qToLittleEndian(static_cast<quint32>(out.size() + plain.size() + SignatureSize),
                    out.data() + 4);
    QByteArray signature = HmacSha256(keys.client.signingKey, out + plain);
    if (options.spoiled)
        signature[0] = char(signature[0] ^ 1);
    plain.append(signature);
    out.append(encrypted ? AesCbc(keys.client, plain, true) : plain);
    return out;
}

// The sequence header and body of a chunk the server sealed; nothing when it
// does not verify.
std::optional<QByteArray> Unseal(QByteArrayView chunk, const UaChannelSecurity::Keys& keys,
                                 UaSecurityMode mode)
{
    const bool encrypted = mode == UaSecurityMode::SignAndEncrypt;
    if (chunk.size() < SymmetricHeaderSize + SignatureSize)
        return std::nullopt;
    const QByteArrayView secured = chunk.sliced(SymmetricHeaderSize);
    // An encrypted chunk must be a whole number of blocks, and one that is not is refused before
    // decrypting.
    if (encrypted && secured.size() % BlockSize != 0)
        return std::nullopt;
    QByteArray plain = encrypted ? AesCbc(keys.server, secured, false) : secured.toByteArray();
    const QByteArray signature = plain.right(SignatureSize);
    plain.chop(SignatureSize);
    // The signature covers the header and the padded plain part, so it is checked before the
    // padding is removed.
    if (HmacSha256(keys.server.signingKey,
                   chunk.first(SymmetricHeaderSize).toByteArray() + plain) != signature)
        return std::nullopt;
    if (encrypted) {
        const std::optional<qsizetype> padding = PaddingLength(plain, false);
        if (!padding)
            return std::nullopt;
        plain.chop(*padding);
    }
    return plain;
}

// Takes a response body apart up to its service result, which it returns.
quint32 ReadResponseStart(UaBinaryDecoder& decoder)
{
    // Reads past the response type id and the response header, returning the service result, where
    // 0 means Good.
    decoder.ReadUInt32(); // sequence number
    decoder.ReadUInt32(); // request id
    decoder.ReadNodeId();
    decoder.ReadDateTime();
    decoder.ReadUInt32(); // request handle
    const quint32 result = decoder.ReadStatusCode();
    decoder.ReadDiagnosticInfo();
    decoder.ReadStringArray();
    decoder.ReadExtensionObject();
    return result;
}

// Builds an OpenSecureChannel chunk. Its asymmetric header holds channel id 0, the policy URI, the
// client's certificate and the thumbprint of the server's certificate; the rest is signed with the
// client's key and encrypted with the server's key.
QByteArray OpenRequest(const Choice& choice, const UaServerSecurity& server,
                       const QByteArray& clientNonce)
{
    const UaKeyPair& client = SecuredInputClient();
    QByteArray out;
    BeginChunk(out, "OPN", 'F');
    UaBinaryEncoder encoder(out);
    encoder.WriteUInt32(0);
    encoder.WriteString(choice.policy->uri);
    encoder.WriteByteString(client.certificate.Der());
    encoder.WriteByteString(server.own->certificate.Thumbprint());

    QByteArray body;
    UaBinaryEncoder bodyEncoder(body);
    bodyEncoder.WriteNodeId(UaNodeId::Numeric(UaId::OpenSecureChannelRequest));
    WriteRequestHeader(bodyEncoder, {});
    bodyEncoder.WriteUInt32(0); // protocol version
    bodyEncoder.WriteUInt32(0); // issue
    bodyEncoder.WriteUInt32(quint32(choice.mode));
    bodyEncoder.WriteByteString(clientNonce);
    bodyEncoder.WriteUInt32(600000);
    // Sequence number 1 and request id 1, which is why Open continues from 2.
    QByteArray plain = Sequenced(1, 1, body);

    EVP_PKEY* serverKey = X509_get0_pubkey(server.own->certificate.Handle());
    EVP_PKEY* clientKey = client.privateKey.get();
    const int signatureSize = RsaKeyBytes(clientKey);
    const int plainBlock = choice.policy->PlainBlockSize(serverKey);
    plain.append(
        MessagePadding(plain.size(), signatureSize, plainBlock, RsaKeyBytes(serverKey) > 256));
    // Each plaintext block encrypts to one block of the server key's size. With 214-byte plaintext
    // blocks and a 256-byte key, 428 bytes make 2 blocks, which is 512 bytes on the wire.
    const qsizetype encryptedSize =
        (plain.size() + signatureSize) / plainBlock * RsaKeyBytes(serverKey);
    // The size is set before signing because the signature covers the header.
    qToLittleEndian(static_cast<quint32>(out.size() + encryptedSize), out.data() + 4);
    plain.append(RsaSign(*choice.policy, clientKey, out + plain));
    out.append(RsaEncrypt(*choice.policy, serverKey, plain));
    return out;
}

// Sends bytes and returns the last chunk of the answer.
QByteArray Exchange(UaConnection& connection, const QByteArray& bytes, SystemTimePoint now,
                    QByteArray& output)
{
    connection.ReceiveData(bytes, now);
    const QByteArray answer = connection.TakeBytesToSend();
    output += answer;
    // The hello's ACK comes before the reply to the last request in the same answer, so the last
    // chunk is that reply. With no whole chunk the result is empty, which the callers treat as a
    // failed step.
    const std::vector<QByteArrayView> chunks = ChunksOf(answer);
    return chunks.empty() ? QByteArray() : chunks.back().toByteArray();
}

// Opens the channel (and the session) with every check a client makes.
std::optional<OpenChannel> Open(const Choice& choice, const UaServerSecurity& server,
                                UaConnection& connection, SystemTimePoint now, QByteArray& output)
{
    OpenChannel channel;
    // The client nonce is fixed so that, with the server's repeating nonce, each run of a choice
    // derives the same keys.
    const QByteArray clientNonce(UaSecurityPolicy::NonceLength, 'c');
    // The hello asks for protocol version 0, 65536-byte buffers, no message size or chunk count
    // limit, and the endpoint URL.
    const QByteArray hello =
        EncodeHello({0, 65536, 65536, 0, 0, QStringLiteral("opc.tcp://127.0.0.1:4840")});
    const QByteArray open = OpenRequest(choice, server, clientNonce);
    // Everything sent while opening is kept in opening so that Reopen can replay it byte for byte.
    channel.opening = hello + open;
    const QByteArray openReply = Exchange(connection, channel.opening, now, output);
    if (!openReply.startsWith("OPN"))
        return std::nullopt;
    QByteArray serverNonce;
    {
        // Skips the asymmetric header of the reply and decrypts the rest with the client's key.
        // Reading stops at the server nonce, so the padding and signature after it stay unread.
        UaBinaryDecoder header(QByteArrayView(openReply).sliced(UaChunkHeaderSize));
        header.ReadUInt32();
        header.ReadString();
        header.ReadByteString();
        header.ReadByteString();
        const std::optional<QByteArray> plain =
            RsaDecrypt(*choice.policy, SecuredInputClient().privateKey.get(), header.Rest());
        if (!plain)
            return std::nullopt;
        UaBinaryDecoder decoder(*plain);
        if (ReadResponseStart(decoder) != 0)
            return std::nullopt;
        decoder.ReadUInt32(); // protocol version
        channel.channelId = decoder.ReadUInt32();
        channel.tokenId = decoder.ReadUInt32();
        decoder.ReadDateTime();
        decoder.ReadUInt32(); // lifetime
        serverNonce = decoder.ReadByteString();
    }
    // The keys for each direction come from the same two nonces in swapped order.
    channel.keys = {DeriveKeys(*choice.policy, serverNonce, clientNonce),
                    DeriveKeys(*choice.policy, clientNonce, serverNonce)};
    channel.nextSequenceNumber = 2;
    channel.nextRequestId = 2;
    if (!choice.session)
        return channel;

    // Seals each session request with the next numbers, adds it to opening for replay, and returns
    // its answer unsealed, or nothing when the answer does not verify.
    const auto send = [&](const QByteArray& body) {
        const QByteArray chunk =
            Seal("MSG", 'F', channel.channelId, channel.tokenId,
                 Sequenced(channel.nextSequenceNumber++, channel.nextRequestId++, body),
                 channel.keys, choice.mode);
        channel.opening += chunk;
        return Unseal(Exchange(connection, chunk, now, output), channel.keys, choice.mode);
    };
    const std::optional<QByteArray> created =
        send(RequestBody(UaId::CreateSessionRequest, {}, [&](UaBinaryEncoder& e) {
            e.WriteString(ClientUri);
            e.WriteString({});
            e.WriteLocalizedText({{}, QStringLiteral("fuzz client")});
            e.WriteUInt32(1); // client
            e.WriteString({});
            e.WriteString({});
            e.WriteNullArray();
            e.WriteString({});
            e.WriteString(QStringLiteral("opc.tcp://127.0.0.1:4840"));
            e.WriteString(QStringLiteral("fuzz"));
            e.WriteByteString(clientNonce);
            e.WriteByteString(SecuredInputClient().certificate.Der());
            e.WriteDouble(60000);
            e.WriteUInt32(0);
        }));
    if (!created)
        return std::nullopt;
    UaBinaryDecoder session(*created);
    if (ReadResponseStart(session) != 0)
        return std::nullopt;
    session.ReadNodeId(); // session id
    channel.authenticationToken = session.ReadNodeId();
    session.ReadDouble();
    const QByteArray sessionNonce = session.ReadByteString();

    // The client proves it holds its key by signing the server's certificate followed by the
    // session nonce.
    const QByteArray signature = RsaSign(*choice.policy, SecuredInputClient().privateKey.get(),
                                         server.own->certificate.Der() + sessionNonce);
    const std::optional<QByteArray> activated = send(RequestBody(
        UaId::ActivateSessionRequest, channel.authenticationToken, [&](UaBinaryEncoder& e) {
            e.WriteString(choice.policy->SignatureAlgorithmUri());
            e.WriteByteString(signature);
            e.WriteNullArray();
            e.WriteNullArray();
            e.WriteExtensionObject({}); // anonymous
            e.WriteString({});
            e.WriteByteString({});
        }));
    if (!activated)
        return std::nullopt;
    UaBinaryDecoder activation(*activated);
    if (ReadResponseStart(activation) != 0)
        return std::nullopt;
    return channel;
}

// The channel of that choice on this connection: opened the first time,
// replayed after that, as long as the server answers alike.
std::optional<OpenChannel> Reopen(const Choice& choice, quint8 key, const UaServerSecurity& server,
                                  UaConnection& connection, SystemTimePoint now, QByteArray& output)
{
    // This map lives as long as the process. A choice is stored only after it opens fully, so a
    // failed open is tried afresh the next time.
    static std::map<quint8, OpenChannel> opened;
    const auto known = opened.find(key);
    if (known == opened.end()) {
        std::optional<OpenChannel> channel = Open(choice, server, connection, now, output);
        if (channel)
            opened.emplace(key, *channel);
        return channel;
    }
    // Replays everything the first open sent. Because the server's random source repeats, the
    // stored channel id, token id, keys and session token still hold.
    const QByteArray last = Exchange(connection, known->second.opening, now, output);
    // Without a session, the last answer must be the OPN reply. With one, it must be an
    // ActivateSession response that verifies with the stored keys and reports Good.
    if (!choice.session)
        return last.startsWith("OPN") ? known->second : std::optional<OpenChannel>();
    const std::optional<QByteArray> activated = Unseal(last, known->second.keys, choice.mode);
    if (!activated)
        return std::nullopt;
    UaBinaryDecoder decoder(*activated);
    if (ReadResponseStart(decoder) != 0)
        return std::nullopt;
    return known->second;
}

// The body with the session's token after the request's type id; as it is
// when it does not start with a node id.
QByteArray WithToken(const QByteArray& body, const UaNodeId& authenticationToken)
{
    // The type id ends where the decoder stopped, so a 4-byte type id puts the token at offset 4.
    // A body that does not begin with a node id is returned unchanged.
    qsizetype typeEnd = 0;
    try {
        UaBinaryDecoder decoder(body);
        decoder.ReadNodeId();
        typeEnd = body.size() - decoder.Remaining();
    } catch (const UaProtocolError&) {
        return body;
    }
    QByteArray token;
    UaBinaryEncoder(token).WriteNodeId(authenticationToken);
    return body.first(typeEnd) + token + body.sliced(typeEnd);
}

} // namespace

const UaKeyPair& SecuredInputClient()
{
    // The key pair is made once per process, and every channel and session uses it.
    static const UaKeyPair client = [] {
        UaCertificateRequest request;
        request.applicationUri = ClientUri;
        request.applicationName = QStringLiteral("fuzz client");
        request.hostName = QStringLiteral("localhost");
        // Valid from 1970 on for a century: whatever moment the harness's server has.
        request.validity = std::chrono::days(36500);
        return CreateSelfSignedCertificate(request);
    }();
    return client;
}

std::optional<std::string> FeedSecuredInput(QByteArrayView input, const UaServerSecurity& security,
                                            UaConnection& connection, SystemTimePoint now,
                                            QByteArray& output)
{
    // Byte 1 picks the choice and the records start at byte 2, so shorter inputs send nothing and
    // pass.
    if (input.size() < 2)
        return std::nullopt;
    // Only the low four bits count, which gives sixteen channel setups.
    const quint8 key = quint8(input[1]) & 0x0F;
    const Choice choice = ChoiceOf(key);
    std::optional<OpenChannel> channel;
    try {
        channel = Reopen(choice, key, security, connection, now, output);
    } catch (const UaProtocolError& error) {
        return std::string("the harness cannot read the server's answer: ") + error.what();
    }
    // A closed connection after opening counts as a failure, just as a missing channel does.
    if (!channel || connection.IsClosed())
        return "the harness cannot open a secured channel";

    quint32 sequenceNumber = channel->nextSequenceNumber;
    quint32 requestId = channel->nextRequestId;
    QByteArray chunks;
    for (const Record& record : RecordsOf(input.sliced(2))) {
        // Flag bits 0-1 mean: 0 a final MSG, 1 an intermediate MSG chunk, 2 an aborting MSG chunk,
        // 3 a CLO.
        const int kind = record.flags & 3;
        const char* messageType = kind == 3 ? "CLO" : "MSG";
        const char chunkType = kind == 1 ? 'C' : kind == 2 ? 'A' : 'F';
        // Bit 6 uses a token id one past the channel's token id.
        const quint32 tokenId = record.flags & 0x40 ? channel->tokenId + 1 : channel->tokenId;
        QByteArray body = record.bytes;
        // Bit 7 inserts the session's token after the type id, so a fuzzed body need not contain
        // the token itself.
        if (record.flags & 0x80)
            body = WithToken(body, channel->authenticationToken);
        // Bit 2 leaves out the sequence header. Otherwise the sequence number advances for each
        // record, raw ones included. The request id advances after each chunk except intermediate
        // ones, so all chunks of one message share an id.
        const QByteArray plain =
            record.flags & 4 ? body : Sequenced(sequenceNumber++, requestId, body);
        if (kind != 1)
            ++requestId;
        // Bit 5 writes the record's bytes unsealed after a symmetric header, and FinishChunk sets
        // the size. For sealed chunks, bits 3 and 4 pick zero padding and a spoiled signature.
        if (record.flags & 0x20) {
            const qsizetype start = chunks.size();
            BeginChunk(chunks, messageType, chunkType);
            UaBinaryEncoder encoder(chunks);
            encoder.WriteUInt32(channel->channelId);
            encoder.WriteUInt32(tokenId);
            chunks.append(record.bytes);
            FinishChunk(chunks, start);
        } else {
            chunks +=
                Seal(messageType, chunkType, channel->channelId, tokenId, plain, channel->keys,
                     choice.mode, {(record.flags & 8) != 0, (record.flags & 0x10) != 0});
        }
    }
    connection.ReceiveData(chunks, now);
    output += connection.TakeBytesToSend();
    // The server's handling of the records is judged by the caller from output and the connection;
    // this function only reports problems in opening the channel.
    return std::nullopt;
}
