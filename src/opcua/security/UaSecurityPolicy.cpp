/*
 * Implements the RSA security policies on top of OpenSSL. It holds the table of policies and
 * derives symmetric keys with P_SHA256. It signs and encrypts chunks with HMAC-SHA256 and unpadded
 * AES-CBC, and signs and encrypts asymmetrically with RSA in OAEP blocks. MessagePadding builds
 * the padding that fills the encrypted part of a chunk to whole blocks, and PaddingLength reads it
 * back. Every OpenSSL object is held by a unique_ptr with its own free function, so a throw from
 * Fail releases whatever was made. Setup failures throw std::runtime_error, while input that fails
 * to verify or decrypt gives false or nothing instead.
 */
#include "UaSecurityPolicy.h"

#include <openssl/core_names.h>
#include <openssl/hmac.h>
#include <openssl/kdf.h>
#include <openssl/rsa.h>
#include <stdexcept>

namespace {

using EvpPkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, OpenSslFree<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using EvpMdCtxPtr = std::unique_ptr<EVP_MD_CTX, OpenSslFree<EVP_MD_CTX, EVP_MD_CTX_free>>;
using EvpCipherCtxPtr =
    std::unique_ptr<EVP_CIPHER_CTX, OpenSslFree<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using EvpKdfPtr = std::unique_ptr<EVP_KDF, OpenSslFree<EVP_KDF, EVP_KDF_free>>;
using EvpKdfCtxPtr = std::unique_ptr<EVP_KDF_CTX, OpenSslFree<EVP_KDF_CTX, EVP_KDF_CTX_free>>;

// Each failing OpenSSL step ends here with a message naming the step.
[[noreturn]] void Fail(const char* what)
{
    throw std::runtime_error(std::string("OpenSSL: ") + what);
}

// Reinterprets the view's bytes in place for OpenSSL, so the pointer is only good while the viewed
// data lives.
const unsigned char* Bytes(QByteArrayView data)
{
    return reinterpret_cast<const unsigned char*>(data.data());
}

// Anything other than OaepSha1 uses SHA-256.
const EVP_MD* OaepDigest(const UaSecurityPolicy& policy)
{
    return policy.rsaEncryption == UaSecurityPolicy::RsaEncryption::OaepSha1 ? EVP_sha1()
                                                                             : EVP_sha256();
}

// OAEP's own digest and its MGF1 digest are both the policy's, so SHA-1 for OaepSha1 and SHA-256
// for OaepSha256. It must run after encrypt or decrypt init, on the initialized context.
void SetOaep(EVP_PKEY_CTX* context, const UaSecurityPolicy& policy)
{
    if (EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_rsa_oaep_md(context, OaepDigest(policy)) <= 0 ||
        EVP_PKEY_CTX_set_rsa_mgf1_md(context, OaepDigest(policy)) <= 0)
        Fail("RSA-OAEP");
}

// PKCS#1 v1.5 for Pkcs1v15Sha256. Otherwise it uses PSS with a salt as long as the digest (32
// bytes) and MGF1 over SHA-256. The message digest itself is set to SHA-256 by the DigestSign or
// DigestVerify init that made the context.
void SetSignaturePadding(EVP_PKEY_CTX* context, const UaSecurityPolicy& policy)
{
    if (policy.rsaSignature == UaSecurityPolicy::RsaSignature::Pkcs1v15Sha256) {
        if (EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PADDING) <= 0)
            Fail("RSA-PKCS1");
        return;
    }
    if (EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_PSS_PADDING) <= 0 ||
        EVP_PKEY_CTX_set_rsa_pss_saltlen(context, RSA_PSS_SALTLEN_DIGEST) <= 0 ||
        EVP_PKEY_CTX_set_rsa_mgf1_md(context, EVP_sha256()) <= 0)
        Fail("RSA-PSS");
}

} // namespace

const QString UaSecurityPolicy::NoneUri =
    QStringLiteral("http://opcfoundation.org/UA/SecurityPolicy#None");

const std::vector<UaSecurityPolicy>& UaSecurityPolicy::All()
{
    // Built once, on first use, with thread-safe static initialization, so the pointers that Find
    // and the endpoint lists keep into it stay valid for the program's life.
    static const std::vector<UaSecurityPolicy> policies{
        {QStringLiteral("http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256"), 32,
         RsaSignature::Pkcs1v15Sha256, RsaEncryption::OaepSha1},
        {QStringLiteral("http://opcfoundation.org/UA/SecurityPolicy#Aes128_Sha256_RsaOaep"), 16,
         RsaSignature::Pkcs1v15Sha256, RsaEncryption::OaepSha1},
        {QStringLiteral("http://opcfoundation.org/UA/SecurityPolicy#Aes256_Sha256_RsaPss"), 32,
         RsaSignature::PssSha256, RsaEncryption::OaepSha256},
    };
    return policies;
}

// Exact, case-sensitive URI match. NoneUri is not in the table, so None yields nullptr.
const UaSecurityPolicy* UaSecurityPolicy::Find(const QString& uri)
{
    for (const UaSecurityPolicy& policy : All()) {
        if (policy.uri == uri)
            return &policy;
    }
    return nullptr;
}

QString UaSecurityPolicy::SignatureAlgorithmUri() const
{
    return rsaSignature == RsaSignature::Pkcs1v15Sha256
               ? QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256")
               : QStringLiteral("http://opcfoundation.org/UA/security/rsa-pss-sha2-256");
}

// The overhead is 2×20+2 for SHA-1 and 2×32+2 for SHA-256. For a 2048-bit key of 256 bytes that
// leaves 214 or 190 bytes. A key shorter than the overhead gives zero or less, which RsaEncrypt
// refuses.
int UaSecurityPolicy::PlainBlockSize(EVP_PKEY* publicKey) const
{
    // OAEP takes two digests and two bytes of every block.
    const int overhead = rsaEncryption == RsaEncryption::OaepSha1 ? 42 : 66;
    return RsaKeyBytes(publicKey) - overhead;
}

int RsaKeyBytes(EVP_PKEY* key)
{
    // For RSA this is the modulus length in bytes, e.g. 256 for 2048 bits.
    return EVP_PKEY_get_size(key);
}

QByteArray PSha256(const QByteArray& secret, const QByteArray& seed, int length)
{
    // When the fetch fails the context stays null, and that single check reports both failures.
    EvpKdfPtr kdf(EVP_KDF_fetch(nullptr, "TLS1-PRF", nullptr));
    EvpKdfCtxPtr context(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    if (!context)
        Fail("TLS1-PRF");
    // A writable array because the parameter constructor takes char*. Length 0 lets OpenSSL
    // measure the string up to its NUL.
    char digest[] = "SHA256";
    // The parameters point into secret and seed without copying them, which holds because both
    // outlive the derive call. With no label set, the PRF runs on the seed alone.
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SECRET,
                                          const_cast<char*>(secret.constData()),
                                          static_cast<size_t>(secret.size())),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SEED, const_cast<char*>(seed.constData()),
                                          static_cast<size_t>(seed.size())),
        OSSL_PARAM_construct_end(),
    };
    QByteArray output(length, '\0');
    if (EVP_KDF_derive(context.get(), reinterpret_cast<unsigned char*>(output.data()),
                       static_cast<size_t>(length), parameters) != 1)
        Fail("P_SHA256");
    return output;
}

UaSymmetricKeys DeriveKeys(const UaSecurityPolicy& policy, const QByteArray& secret,
                           const QByteArray& seed)
{
    const int signing = UaSecurityPolicy::SigningKeyLength;
    const int encrypting = policy.encryptionKeyLength;
    const int iv = UaSecurityPolicy::SymmetricBlockSize;
    // Basic256Sha256: 32+32+16 = 80 bytes, split as signing key 0–31, encrypting key 32–63 and IV
    // 64–79. Aes128_Sha256_RsaOaep: 32+16+16 = 64 bytes.
    const QByteArray material = PSha256(secret, seed, signing + encrypting + iv);
    return {material.left(signing), material.mid(signing, encrypting),
            material.mid(signing + encrypting, iv)};
}

QByteArray HmacSha256(const QByteArray& key, QByteArrayView data)
{
    // The size check makes sure the whole 32-byte buffer was written.
    QByteArray mac(32, '\0');
    unsigned int size = 0;
    if (!HMAC(EVP_sha256(), key.constData(), static_cast<int>(key.size()), Bytes(data),
              static_cast<size_t>(data.size()), reinterpret_cast<unsigned char*>(mac.data()),
              &size) ||
        size != 32)
        Fail("HMAC-SHA256");
    return mac;
}

QByteArray AesCbc(const UaSymmetricKeys& keys, QByteArrayView data, bool encrypt)
{
    // With OpenSSL's padding turned off, 48 bytes pass and 50 fail here rather than inside
    // OpenSSL.
    if (data.size() % UaSecurityPolicy::SymmetricBlockSize != 0)
        Fail("AES-CBC data not in whole blocks");
    // A 16-byte key selects AES-128; every other length selects AES-256.
    const EVP_CIPHER* cipher =
        keys.encryptingKey.size() == 16 ? EVP_aes_128_cbc() : EVP_aes_256_cbc();
    EvpCipherCtxPtr context(EVP_CIPHER_CTX_new());
    // Padding is switched off after init, which is why callers add MessagePadding themselves.
    if (!context ||
        EVP_CipherInit_ex(context.get(), cipher, nullptr, Bytes(keys.encryptingKey),
                          Bytes(keys.initializationVector), encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1)
        Fail("AES-CBC");
    // Without padding the output is exactly as long as the input, so the final call writes nothing
    // past written.
    QByteArray output(data.size(), '\0');
    int written = 0;
    int last = 0;
    if (EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(output.data()), &written,
                         Bytes(data), static_cast<int>(data.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(output.data()) + written,
                           &last) != 1)
        Fail("AES-CBC");
    return output;
}

QByteArray RsaSign(const UaSecurityPolicy& policy, EVP_PKEY* privateKey, QByteArrayView data)
{
    EvpMdCtxPtr context(EVP_MD_CTX_new());
    // The key context that init hands back is owned by the digest context, so it is not freed
    // separately.
    EVP_PKEY_CTX* keyContext = nullptr;
    if (!context ||
        EVP_DigestSignInit(context.get(), &keyContext, EVP_sha256(), nullptr, privateKey) != 1)
        Fail("RSA sign");
    SetSignaturePadding(keyContext, policy);
    // The first call only reports the largest size. The second signs, and the resize trims to the
    // length actually written.
    size_t size = 0;
    if (EVP_DigestSign(context.get(), nullptr, &size, Bytes(data),
                       static_cast<size_t>(data.size())) != 1)
        Fail("RSA sign");
    QByteArray signature(static_cast<qsizetype>(size), '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       Bytes(data), static_cast<size_t>(data.size())) != 1)
        Fail("RSA sign");
    signature.resize(static_cast<qsizetype>(size));
    return signature;
}

// Init failure gives false, but a failure to set the padding still throws through
// SetSignaturePadding. Only a result of 1 counts as verified.
bool RsaVerify(const UaSecurityPolicy& policy, EVP_PKEY* publicKey, QByteArrayView data,
               QByteArrayView signature)
{
    EvpMdCtxPtr context(EVP_MD_CTX_new());
    EVP_PKEY_CTX* keyContext = nullptr;
    if (!context ||
        EVP_DigestVerifyInit(context.get(), &keyContext, EVP_sha256(), nullptr, publicKey) != 1)
        return false;
    SetSignaturePadding(keyContext, policy);
    return EVP_DigestVerify(context.get(), Bytes(signature), static_cast<size_t>(signature.size()),
                            Bytes(data), static_cast<size_t>(data.size())) == 1;
}

QByteArray RsaEncrypt(const UaSecurityPolicy& policy, EVP_PKEY* publicKey, QByteArrayView data)
{
    // Example: a 2048-bit key with OaepSha256 turns 380 bytes into two 190-byte blocks, giving 512
    // bytes. Empty data passes the check and gives empty output.
    const int plainBlock = policy.PlainBlockSize(publicKey);
    const int cipherBlock = RsaKeyBytes(publicKey);
    if (plainBlock <= 0 || data.size() % plainBlock != 0)
        Fail("RSA-OAEP data not in whole blocks");
    EvpPkeyCtxPtr context(EVP_PKEY_CTX_new(publicKey, nullptr));
    if (!context || EVP_PKEY_encrypt_init(context.get()) != 1)
        Fail("RSA-OAEP");
    SetOaep(context.get(), policy);
    QByteArray output;
    output.reserve(data.size() / plainBlock * cipherBlock);
    for (qsizetype at = 0; at < data.size(); at += plainBlock) {
        QByteArray block(cipherBlock, '\0');
        size_t size = static_cast<size_t>(cipherBlock);
        // Each encrypted block must fill exactly the modulus length, so the output is always whole
        // cipher blocks.
        if (EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char*>(block.data()), &size,
                             Bytes(data.sliced(at, plainBlock)),
                             static_cast<size_t>(plainBlock)) != 1 ||
            size != static_cast<size_t>(cipherBlock))
            Fail("RSA-OAEP");
        output.append(block);
    }
    return output;
}

std::optional<QByteArray> RsaDecrypt(const UaSecurityPolicy& policy, EVP_PKEY* privateKey,
                                     QByteArrayView data)
{
    // Empty or partial-block input gives nothing, while a context that fails to set up throws.
    const int cipherBlock = RsaKeyBytes(privateKey);
    if (cipherBlock <= 0 || data.isEmpty() || data.size() % cipherBlock != 0)
        return std::nullopt;
    EvpPkeyCtxPtr context(EVP_PKEY_CTX_new(privateKey, nullptr));
    if (!context || EVP_PKEY_decrypt_init(context.get()) != 1)
        Fail("RSA-OAEP");
    SetOaep(context.get(), policy);
    QByteArray output;
    output.reserve(data.size());
    for (qsizetype at = 0; at < data.size(); at += cipherBlock) {
        QByteArray block(cipherBlock, '\0');
        size_t size = static_cast<size_t>(cipherBlock);
        if (EVP_PKEY_decrypt(context.get(), reinterpret_cast<unsigned char*>(block.data()), &size,
                             Bytes(data.sliced(at, cipherBlock)),
                             static_cast<size_t>(cipherBlock)) != 1)
            return std::nullopt;
        // Only the length OpenSSL reports is kept, which is at most the plain block size, so the
        // output can be shorter than the input.
        output.append(block.constData(), static_cast<qsizetype>(size));
    }
    return output;
}

// Example: plainSize 100, signature 32, block 16, no extra byte. unpadded = 133, 133 % 16 = 5, so
// padding = 11. The result is 12 bytes of value 11, and 100+12+32 = 144 is nine whole blocks.
QByteArray MessagePadding(qsizetype plainSize, int signatureSize, int blockSize,
                          bool extraPaddingByte)
{
    const int sizeBytes = extraPaddingByte ? 2 : 1;
    const qsizetype unpadded = plainSize + sizeBytes + signatureSize;
    const qsizetype padding = (blockSize - unpadded % blockSize) % blockSize;
    // The PaddingSize byte and the padding bytes share one value, so they are made together. For
    // padding 300 that is 301 bytes of 44 (300 & 0xff), and the extra byte holds 1 (300 >> 8).
    QByteArray bytes(padding + 1, static_cast<char>(padding & 0xff));
    if (extraPaddingByte)
        bytes.append(static_cast<char>(padding >> 8));
    return bytes;
}

// Example: data ending in twelve bytes of 11, with no extra byte, reads padding 11 from the last
// byte, checks the eleven bytes before it and returns 12.
std::optional<qsizetype> PaddingLength(QByteArrayView beforeSignature, bool extraPaddingByte)
{
    const qsizetype size = beforeSignature.size();
    const int sizeBytes = extraPaddingByte ? 2 : 1;
    if (size < sizeBytes)
        return std::nullopt;
    const auto low = static_cast<quint8>(beforeSignature[size - sizeBytes]);
    const qsizetype padding =
        extraPaddingByte ? low | qsizetype(static_cast<quint8>(beforeSignature[size - 1])) << 8
                         : low;
    // Refuses a size that claims more bytes than the data holds.
    if (padding + sizeBytes > size)
        return std::nullopt;
    // Every padding byte holds the low byte of the padding's size.
    const qsizetype start = size - sizeBytes - padding;
    for (qsizetype i = start; i < size - sizeBytes; ++i) {
        if (static_cast<quint8>(beforeSignature[i]) != low)
            return std::nullopt;
    }
    // The count includes the size bytes, so the caller can cut it straight off the end.
    return padding + sizeBytes;
}
