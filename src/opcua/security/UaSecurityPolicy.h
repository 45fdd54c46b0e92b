#pragma once

#include "OpenSslHandles.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

enum class UaSecurityMode : quint32 { None = 1, Sign = 2, SignAndEncrypt = 3 };

// The algorithms and lengths of one SecurityPolicy with RSA certificates.
// Every policy here signs chunks with HMAC-SHA256 and derives its keys with
// P_SHA256; they differ in the AES key length and the RSA paddings.
struct UaSecurityPolicy {
    enum class RsaSignature { Pkcs1v15Sha256, PssSha256 };
    enum class RsaEncryption { OaepSha1, OaepSha256 };

    QString uri;
    int encryptionKeyLength = 32; // AES-CBC key, bytes
    RsaSignature rsaSignature = RsaSignature::Pkcs1v15Sha256;
    RsaEncryption rsaEncryption = RsaEncryption::OaepSha1;

    static constexpr int SigningKeyLength = 32; // HMAC-SHA256
    static constexpr int SymmetricSignatureSize = 32;
    static constexpr int SymmetricBlockSize = 16; // AES
    static constexpr int NonceLength = 32;
    static constexpr int MinKeyBits = 2048;
    static constexpr int MaxKeyBits = 4096;

    // Basic256Sha256, Aes128_Sha256_RsaOaep, Aes256_Sha256_RsaPss.
    static const std::vector<UaSecurityPolicy>& All();
    static const UaSecurityPolicy* Find(const QString& uri);
    // The URI of SecurityPolicy None.
    static const QString NoneUri;

    // The asymmetric signature algorithm's URI, as CreateSession's signatures name it.
    QString SignatureAlgorithmUri() const;
    // RSA: bytes that one encrypted block holds before encryption.
    int PlainBlockSize(EVP_PKEY* publicKey) const;
};

// P_SHA256 of TLS 1.2 (OpenSSL's TLS1-PRF without a label): length bytes.
QByteArray PSha256(const QByteArray& secret, const QByteArray& seed, int length);

// The keys one side uses for the symmetric messages of a token.
struct UaSymmetricKeys {
    QByteArray signingKey;
    QByteArray encryptingKey;
    QByteArray initializationVector;
};
// The keys the party whose nonce is the seed sends with: the client's keys
// come from (secret: server nonce, seed: client nonce), the server's from
// (secret: client nonce, seed: server nonce).
UaSymmetricKeys DeriveKeys(const UaSecurityPolicy& policy, const QByteArray& secret,
                           const QByteArray& seed);

QByteArray HmacSha256(const QByteArray& key, QByteArrayView data);
// AES-CBC without padding of its own: the data is a multiple of 16 bytes.
QByteArray AesCbc(const UaSymmetricKeys& keys, QByteArrayView data, bool encrypt);

// RSA with the policy's paddings; nothing where the data does not verify or decrypt.
QByteArray RsaSign(const UaSecurityPolicy& policy, EVP_PKEY* privateKey, QByteArrayView data);
bool RsaVerify(const UaSecurityPolicy& policy, EVP_PKEY* publicKey, QByteArrayView data,
               QByteArrayView signature);
// Block by block: the data is a multiple of PlainBlockSize.
QByteArray RsaEncrypt(const UaSecurityPolicy& policy, EVP_PKEY* publicKey, QByteArrayView data);
std::optional<QByteArray> RsaDecrypt(const UaSecurityPolicy& policy, EVP_PKEY* privateKey,
                                     QByteArrayView data);
// The key's modulus in bytes: the size of its signatures and encrypted blocks.
int RsaKeyBytes(EVP_PKEY* key);

// The padding that makes plainSize bytes (sequence header and body), with the
// padding itself and a signature of signatureSize bytes, a multiple of
// blockSize: the PaddingSize byte, as many bytes of that value, and the
// ExtraPaddingSize byte when the encrypting key is longer than 2048 bits.
QByteArray MessagePadding(qsizetype plainSize, int signatureSize, int blockSize,
                          bool extraPaddingByte);
// The number of bytes the padding at the end of decrypted data (before the
// signature) takes; nothing when it is not well formed.
std::optional<qsizetype> PaddingLength(QByteArrayView beforeSignature, bool extraPaddingByte);
