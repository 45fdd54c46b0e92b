/*
 * Applies OPC UA message security to one secure channel. AcceptHeader takes the policy and the
 * validated client certificate from the first OPN, AcceptMode then takes the mode, and each later
 * OPN must repeat the same policy and certificate. OpenAsymmetric decrypts, verifies and unpads
 * OPN chunks, and SealAsymmetric answers them. DeriveKeys turns both nonces into Keys:
 * OpenSymmetric uses the client half and AppendSymmetric the server half. A null policy_ means
 * None, and every method then passes bytes through unchanged.
 */
#include "UaChannelSecurity.h"

#include "UaBinaryEncoder.h"
#include "UaErrors.h"
#include "UaStatusCodes.h"
#include "UaTcpLayer.h"

#include <QCryptographicHash>
#include <QtEndian>
#include <openssl/crypto.h>

namespace {

// Chunk header, channel id, token id.
constexpr int SymmetricHeaderSize = UaChunkHeaderSize + 8;
// Sequence number and request id, two UInt32 values: the least a body must still hold once
// signature and padding are gone.
constexpr int SequenceHeaderSize = 8;

// Decryption, signature and padding failures all end here with the same status; only the text
// differs.
[[noreturn]] void ChecksFailed(const char* what)
{
    throw UaProtocolError(UaStatus::BadSecurityChecksFailed, what);
}

// get0 takes no reference: the key belongs to the certificate's X509 handle, must not be freed,
// and lives only as long as the certificate.
EVP_PKEY* PublicKey(const UaCertificate& certificate)
{
    return X509_get0_pubkey(certificate.Handle());
}

// Longer keys need two bytes for the padding's size.
bool ExtraPaddingByte(EVP_PKEY* encryptingKey)
{
    // Example: a 4096-bit key is 512 bytes and gets the extra byte; a 2048-bit key is exactly 256
    // and does not.
    return RsaKeyBytes(encryptingKey) > 256;
}

// Writes the UInt32 message size at offset 4 of the chunk header, little-endian. It must be final
// before signing, because the signature covers the header.
void PatchSize(QByteArray& out, qsizetype chunkStart, qsizetype size)
{
    qToLittleEndian(static_cast<quint32>(size), out.data() + chunkStart + 4);
}

} // namespace

// A renewal only compares the policy and the first certificate of the chain with those fixed
// before; under None the certificate compared is empty. A first header must name an offered and
// known policy, the server needs its own key pair and a PKI, and the client certificate must
// validate.
void UaChannelSecurity::AcceptHeader(const QString& policyUri, const QByteArray& senderCertificate,
                                     const QByteArray& receiverThumbprint, SystemTimePoint now)
{
    if (headerAccepted_) {
        const QString current = policy_ ? policy_->uri : UaSecurityPolicy::NoneUri;
        const QByteArray certificate =
            clientCertificate_ ? clientCertificate_->Der() : QByteArray();
        if (policyUri != current || UaCertificate::FirstOfChain(senderCertificate) != certificate)
            ChecksFailed("the renewal changes the policy or the certificate");
        return;
    }
    // None is always taken: without an offer of it, the channel serves discovery only.
    if (policyUri == UaSecurityPolicy::NoneUri) {
        headerAccepted_ = true;
        return;
    }
    if (!server_.OffersPolicy(policyUri))
        throw UaProtocolError(UaStatus::BadSecurityPolicyRejected, "security policy not offered");
    headerAccepted_ = true;
    // Find can return null for an offered URI no policy table knows; this is refused like an
    // unoffered policy.
    policy_ = UaSecurityPolicy::Find(policyUri);
    if (!policy_ || !server_.own || !server_.pki)
        throw UaProtocolError(UaStatus::BadSecurityPolicyRejected, "security policy not offered");
    // The client encrypts for the certificate it takes as the server's, and only that
    // certificate's private key can decrypt.
    if (receiverThumbprint != server_.own->certificate.Thumbprint())
        throw UaProtocolError(UaStatus::BadCertificateInvalid, "encrypted for another certificate");
    const QByteArray der = UaCertificate::FirstOfChain(senderCertificate);
    const UaCertificateValidator validator(*server_.pki);
    // Zero means valid; any other value is the status sent back, and refused_ keeps it with the
    // SHA-1 for the administrator.
    if (const quint32 status = validator.Validate(
            der, {UaSecurityPolicy::MinKeyBits, UaSecurityPolicy::MaxKeyBits}, now)) {
        refused_ = {QCryptographicHash::hash(der, QCryptographicHash::Sha1), status};
        throw UaProtocolError(status, "client certificate refused");
    }
    // Kept only after validation; the asymmetric methods dereference it whenever policy_ is set.
    clientCertificate_ = UaCertificate::FromDer(der);
}

// The headers before encryptedStart are plain but signed. The method decrypts the rest with the
// server's key and verifies the client's signature, which is as long as the client key, over the
// plain headers plus the decrypted bytes without the signature. It then strips padding sized by
// the rule of the server key, which encrypted. Example: with a 256-byte signature and 300
// decrypted bytes, 44 remain, and padding must leave at least 8 of them.
QByteArray UaChannelSecurity::OpenAsymmetric(QByteArrayView chunk, qsizetype encryptedStart) const
{
    if (!policy_)
        return chunk.sliced(encryptedStart).toByteArray();
    EVP_PKEY* ownKey = server_.own->privateKey.get();
    EVP_PKEY* clientKey = PublicKey(*clientCertificate_);
    const std::optional<QByteArray> plain =
        RsaDecrypt(*policy_, ownKey, chunk.sliced(encryptedStart));
    const int signatureSize = RsaKeyBytes(clientKey);
    // Checked first, so that chopped and last below never get a size beyond the buffer.
    if (!plain || plain->size() < signatureSize + SequenceHeaderSize)
        ChecksFailed("OPN does not decrypt");
    const QByteArray signedPart =
        chunk.first(encryptedStart).toByteArray() + plain->chopped(signatureSize);
    if (!RsaVerify(*policy_, clientKey, signedPart, QByteArrayView(*plain).last(signatureSize)))
        ChecksFailed("OPN signature wrong");
    const std::optional<qsizetype> padding =
        PaddingLength(QByteArrayView(*plain).chopped(signatureSize), ExtraPaddingByte(ownKey));
    if (!padding || plain->size() - signatureSize - *padding < SequenceHeaderSize)
        ChecksFailed("OPN padding wrong");
    return plain->left(plain->size() - signatureSize - *padding);
}

void UaChannelSecurity::AcceptMode(UaSecurityMode mode)
{
    // With a policy, that policy and mode must be offered together; under None only mode None
    // passes. AcceptHeader must run first, since this reads policy_.
    const bool offered =
        policy_ ? server_.Offers(policy_->uri, mode) : mode == UaSecurityMode::None;
    if (!offered)
        throw UaProtocolError(UaStatus::BadSecurityModeRejected,
                              "security mode not offered with the policy");
    mode_ = mode;
}

// Pads the plain part so that plain, padding and signature fill whole plaintext blocks, patches
// the final size, and signs the header plus the padded plain. It then encrypts the padded plain
// plus the signature for the client. Example: 256-byte keys and 214-byte blocks turn 1000 plain
// bytes into 1028, plus 256 of signature makes 1284, which is 6 blocks and encrypts to 1536.
QByteArray UaChannelSecurity::SealAsymmetric(quint32 channelId, QByteArrayView plain) const
{
    QByteArray out;
    BeginChunk(out, "OPN", 'F');
    UaBinaryEncoder encoder(out);
    encoder.WriteUInt32(channelId);
    if (!policy_) {
        encoder.WriteString(UaSecurityPolicy::NoneUri);
        encoder.WriteByteString({});
        encoder.WriteByteString({});
        out.append(plain);
        FinishChunk(out, 0);
        return out;
    }
    encoder.WriteString(policy_->uri);
    encoder.WriteByteString(server_.own->certificate.Der());
    encoder.WriteByteString(clientCertificate_->Thumbprint());
    EVP_PKEY* ownKey = server_.own->privateKey.get();
    EVP_PKEY* clientKey = PublicKey(*clientCertificate_);
    const int signatureSize = RsaKeyBytes(ownKey);
    const int plainBlock = policy_->PlainBlockSize(clientKey);
    QByteArray toEncrypt =
        plain.toByteArray() +
        MessagePadding(plain.size(), signatureSize, plainBlock, ExtraPaddingByte(clientKey));
    const qsizetype encryptedSize =
        (toEncrypt.size() + signatureSize) / plainBlock * RsaKeyBytes(clientKey);
    // The size counts the encrypted length, because that is what goes on the wire.
    PatchSize(out, 0, out.size() + encryptedSize);
    toEncrypt.append(RsaSign(*policy_, ownKey, out + toEncrypt));
    out.append(RsaEncrypt(*policy_, clientKey, toEncrypt));
    return out;
}

std::optional<UaChannelSecurity::Keys>
UaChannelSecurity::DeriveKeys(const QByteArray& clientNonce, const QByteArray& serverNonce) const
{
    if (!policy_)
        return std::nullopt;
    // Only the client's nonce is checked here.
    if (clientNonce.size() != UaSecurityPolicy::NonceLength)
        throw UaProtocolError(UaStatus::BadNonceInvalid, "client nonce of the wrong length");
    // The same derivation with the nonces swapped: server keys first, then client keys.
    return Keys{::DeriveKeys(*policy_, serverNonce, clientNonce),
                ::DeriveKeys(*policy_, clientNonce, serverNonce)};
}

QByteArray UaChannelSecurity::OpenSymmetric(QByteArrayView chunk,
                                            const std::optional<Keys>& keys) const
{
    // Under None, everything after the 16-byte header comes back as is.
    if (!keys)
        return chunk.sliced(SymmetricHeaderSize).toByteArray();
    const QByteArrayView secured = chunk.sliced(SymmetricHeaderSize);
    const bool encrypted = mode_ == UaSecurityMode::SignAndEncrypt;
    // CBC decrypts only whole blocks, so anything else is rejected before AesCbc runs.
    if (encrypted && secured.size() % UaSecurityPolicy::SymmetricBlockSize != 0)
        ChecksFailed("chunk not in whole blocks");
    const QByteArray plain =
        encrypted ? AesCbc(keys->client, secured, false) : secured.toByteArray();
    const int signatureSize = UaSecurityPolicy::SymmetricSignatureSize;
    if (plain.size() < signatureSize + SequenceHeaderSize)
        ChecksFailed("chunk too short for its signature");
    const QByteArray expected =
        HmacSha256(keys->client.signingKey,
                   chunk.first(SymmetricHeaderSize).toByteArray() + plain.chopped(signatureSize));
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so the timing does not show how
    // much of a forged signature was right.
    if (CRYPTO_memcmp(expected.constData(), plain.constData() + plain.size() - signatureSize,
                      static_cast<size_t>(signatureSize)) != 0)
        ChecksFailed("chunk signature wrong");
    qsizetype padding = 0;
    // Only SignAndEncrypt pads; in Sign mode everything before the signature is body.
    if (encrypted) {
        const std::optional<qsizetype> length =
            PaddingLength(QByteArrayView(plain).chopped(signatureSize), false);
        if (!length || plain.size() - signatureSize - *length < SequenceHeaderSize)
            ChecksFailed("chunk padding wrong");
        padding = *length;
    }
    return plain.left(plain.size() - signatureSize - padding);
}

void UaChannelSecurity::AppendSymmetric(QByteArray& out, char chunkType, quint32 channelId,
                                        quint32 tokenId, QByteArrayView plain,
                                        const std::optional<Keys>& keys) const
{
    // Appends at the end of out, so several chunks can share one buffer; chunkStart marks where
    // this one begins.
    const qsizetype chunkStart = out.size();
    BeginChunk(out, "MSG", chunkType);
    UaBinaryEncoder encoder(out);
    encoder.WriteUInt32(channelId);
    encoder.WriteUInt32(tokenId);
    if (!keys) {
        out.append(plain);
        FinishChunk(out, chunkStart);
        return;
    }
    const int signatureSize = UaSecurityPolicy::SymmetricSignatureSize;
    const bool encrypted = mode_ == UaSecurityMode::SignAndEncrypt;
    QByteArray body = plain.toByteArray();
    if (encrypted)
        body.append(MessagePadding(plain.size(), signatureSize,
                                   UaSecurityPolicy::SymmetricBlockSize, false));
    // The size counts header, padded body and signature. Encryption keeps it, since the padding
    // already makes whole blocks.
    PatchSize(out, chunkStart, SymmetricHeaderSize + body.size() + signatureSize);
    // The HMAC with the server signing key covers this chunk's header, whose size is already
    // patched, plus the padded body.
    body.append(HmacSha256(keys->server.signingKey,
                           QByteArrayView(out).sliced(chunkStart).toByteArray() + body));
    out.append(encrypted ? AesCbc(keys->server, body, true) : body);
}

bool UaChannelSecurity::DiscoveryOnly() const
{
    // AcceptHeader lets a None channel in even when None is not offered; this tells the caller to
    // limit that channel to discovery.
    return headerAccepted_ && !policy_ && !server_.OffersPolicy(UaSecurityPolicy::NoneUri);
}

qsizetype UaChannelSecurity::MaxPlainPerChunk(quint32 chunkSize) const
{
    // Example: with 16-byte blocks and a 32-byte signature, a chunk size of 8192 leaves 8176,
    // which is 511 blocks, so 8176 - 32 - 1 = 8143 bytes.
    const qsizetype room = chunkSize - SymmetricHeaderSize;
    if (!policy_)
        return room;
    const int signatureSize = UaSecurityPolicy::SymmetricSignatureSize;
    if (mode_ != UaSecurityMode::SignAndEncrypt)
        return room - signatureSize;
    // Whole blocks, at least one padding byte.
    const qsizetype blocks = room / UaSecurityPolicy::SymmetricBlockSize;
    return blocks * UaSecurityPolicy::SymmetricBlockSize - signatureSize - 1;
}
