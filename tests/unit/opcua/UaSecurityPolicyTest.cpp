/*
 * Checks the primitives a security policy selects. These are the P_SHA256 key stream against a
 * published vector, how that stream splits into signing key, encrypting key and IV for each side,
 * and message padding up to the cipher block and its read-back. They also cover AES-CBC round
 * trips and RSA signing and encryption under each policy's scheme. Policies are looked up by the
 * tail of their URI. RSA keys are generated afresh on every run, so the asymmetric test compares
 * sizes and round trips rather than fixed bytes.
 */
#include "UaSecurityPolicy.h"

#include "QtPrinters.h"
#include "UaCertificate.h"

#include <gtest/gtest.h>

namespace {

const UaSecurityPolicy& Policy(const char* name)
{
    // The name is appended to the common URI prefix, so "Basic256Sha256" is looked up as the URI
    // ending in "#Basic256Sha256"; the result is dereferenced, so only known policy names may be
    // passed.
    return *UaSecurityPolicy::Find(QStringLiteral("http://opcfoundation.org/UA/SecurityPolicy#") +
                                   QLatin1String(name));
}

EvpPkeyPtr Key(int bits)
{
    // EVP_RSA_gen creates a new RSA key of the given size, and the pointer wrapper takes ownership
    // of it.
    return EvpPkeyPtr(EVP_RSA_gen(static_cast<unsigned>(bits)));
}

} // namespace

TEST(UaSecurityPolicy, PSha256GivesTheTlsKeyStream)
{
    // The published TLS 1.2 P_SHA256 vector: the label is the start of the seed.
    const QByteArray secret = QByteArray::fromHex("9b63232436de25e783fae7d5b7c17e88");
    const QByteArray seed = "test label" + QByteArray::fromHex("a0ba9f936cda311827a6f796ffd5198c");
    const QByteArray expected =
        QByteArray::fromHex("e3f229ba727be17b8d122620557cd453c2aab21d07c3d495329b52d4e61edb5a"
                            "6b301791e90d35c9c9a46b4e14baf9af0fa022f7077def17abfd3797c0564bab"
                            "4fbc91666e9def9b97fce34f796789baa48082d122ee42c5a72e5a5110fff701"
                            "87347b66");
    // Comparing hex makes a mismatch readable in the failure output; 100 bytes take four 32-byte
    // HMAC-SHA256 outputs, the last one cut short.
    EXPECT_EQ(PSha256(secret, seed, 100).toHex(), expected.toHex());
    // A shorter request must be a prefix of the same stream, not a different stream.
    EXPECT_EQ(PSha256(secret, seed, 17), expected.left(17));
}

TEST(UaSecurityPolicy, EachSideDerivesKeysOfThePolicysLengthsFromBothNonces)
{
    const QByteArray clientNonce(32, '\x11');
    const QByteArray serverNonce(32, '\x22');
    const struct {
        const char* policy;
        int encryptingKey;
    } rows[] = {
        {"Basic256Sha256", 32}, {"Aes128_Sha256_RsaOaep", 16}, {"Aes256_Sha256_RsaPss", 32}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.policy);
        const UaSecurityPolicy& policy = Policy(row.policy);
        // Client keys use the server nonce as secret and the client nonce as seed; the stream is
        // laid out as signing key (32), encrypting key (policy length), IV (16), so
        // Aes128_Sha256_RsaOaep needs 64 bytes and the other two need 80.
        const UaSymmetricKeys client = DeriveKeys(policy, serverNonce, clientNonce);
        const QByteArray stream = PSha256(serverNonce, clientNonce, 32 + row.encryptingKey + 16);
        EXPECT_EQ(client.signingKey, stream.left(32));
        EXPECT_EQ(client.encryptingKey, stream.mid(32, row.encryptingKey));
        EXPECT_EQ(client.initializationVector, stream.right(16));
        // Swapping the nonces gives the server's keys, and since secret and seed play different
        // roles in P_SHA256, the two sides' signing keys differ.
        const UaSymmetricKeys server = DeriveKeys(policy, clientNonce, serverNonce);
        EXPECT_EQ(server.signingKey, PSha256(clientNonce, serverNonce, 32));
        EXPECT_NE(server.signingKey, client.signingKey);
    }
}

TEST(UaSecurityPolicy, PaddingFillsTheLastBlockAndIsReadBack)
{
    const struct {
        const char* what;
        qsizetype plainSize;
        int signatureSize;
        int blockSize;
        bool extra;
        qsizetype padding; // bytes of padding, not counting the size bytes
    } rows[] = {
        {"AES, three bytes short", 108, 32, 16, false, 3},
        {"AES, exactly full", 111, 32, 16, false, 0},
        {"AES, one byte over", 112, 32, 16, false, 15},
        {"RSA 2048 OAEP-SHA1", 500, 256, 214, false, 99},
        {"RSA 4096 OAEP-SHA256: two size bytes", 20, 512, 446, true, 446 * 2 - 20 - 2 - 512},
        {"padding beyond 255 bytes", 1, 512, 470, true, 470 * 2 - 1 - 2 - 512},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QByteArray padding =
            MessagePadding(row.plainSize, row.signatureSize, row.blockSize, row.extra);
        // The returned padding includes its size bytes: one, or two when extra is set, so the
        // first row's 3 padding bytes come back as 4.
        EXPECT_EQ(padding.size(), row.padding + (row.extra ? 2 : 1));
        // Worked example: 108 plain + 4 padding + 32 signature = 144 = 9 × 16; the RSA 4096 row
        // gives 20 + 360 + 512 = 892 = 2 × 446, and the last row's 425 bytes of padding exceed
        // 255, which is why a second size byte is needed.
        EXPECT_EQ((row.plainSize + padding.size() + row.signatureSize) % row.blockSize, 0);
        const QByteArray plain = QByteArray(row.plainSize, '\x7f') + padding;
        // Reading the trailing size byte or bytes back must recover exactly the appended length.
        EXPECT_EQ(PaddingLength(plain, row.extra), padding.size());
    }
    // A size byte that points before the data, or padding bytes that do not repeat it.
    EXPECT_FALSE(PaddingLength(QByteArray("\x05\x05", 2), false));
    EXPECT_FALSE(PaddingLength(QByteArray("ab\x02\x01\x02", 5), false));
    // Empty input has no size byte to read, so no length is returned.
    EXPECT_FALSE(PaddingLength(QByteArray(), false));
    // A zero size byte means the size byte alone is the padding, so the length is one.
    EXPECT_EQ(PaddingLength(QByteArray("ab\x00", 3), false), 1);
}

TEST(UaSecurityPolicy, SymmetricSignatureAndEncryption)
{
    // RFC 4231, test case 2.
    EXPECT_EQ(HmacSha256("Jefe", "what do ya want for nothing?").toHex(),
              QByteArray("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"));
    for (const UaSecurityPolicy& policy : UaSecurityPolicy::All()) {
        SCOPED_TRACE(policy.uri.toStdString());
        const UaSymmetricKeys keys = DeriveKeys(policy, QByteArray(32, 'c'), QByteArray(32, 's'));
        // The phrase is 32 bytes, so three copies make 96, a whole number of 16-byte AES blocks;
        // CBC with no added padding then keeps the size, which the next check relies on.
        const QByteArray plain = QByteArray("sequence header, body, padding!!").repeated(3);
        const QByteArray encrypted = AesCbc(keys, plain, true);
        EXPECT_EQ(encrypted.size(), plain.size());
        EXPECT_NE(encrypted, plain);
        EXPECT_EQ(AesCbc(keys, encrypted, false), plain);
    }
    // Three bytes are not a whole AES block, so encryption must throw rather than pad.
    EXPECT_THROW(AesCbc(DeriveKeys(Policy("Basic256Sha256"), "a", "b"), "odd", true),
                 std::runtime_error);
}

TEST(UaSecurityPolicy, AsymmetricSignatureAndEncryptionFollowThePolicy)
{
    // A 2048-bit key has a 256-byte modulus, so every signature and every ciphertext block below
    // is 256 bytes.
    const EvpPkeyPtr key = Key(2048);
    const QByteArray data = "OpenSecureChannel request";
    for (const UaSecurityPolicy& policy : UaSecurityPolicy::All()) {
        SCOPED_TRACE(policy.uri.toStdString());
        const QByteArray signature = RsaSign(policy, key.get(), data);
        EXPECT_EQ(signature.size(), 256);
        EXPECT_TRUE(RsaVerify(policy, key.get(), data, signature));
        // One appended byte must make verification fail.
        EXPECT_FALSE(RsaVerify(policy, key.get(), data + '!', signature));

        const int block = policy.PlainBlockSize(key.get());
        // The OAEP block is the modulus size minus twice the hash length minus 2: 256 − 40 − 2 =
        // 214 for SHA-1, and 256 − 64 − 2 = 190 for SHA-256.
        EXPECT_EQ(block,
                  policy.rsaEncryption == UaSecurityPolicy::RsaEncryption::OaepSha1 ? 214 : 190);
        const QByteArray plain(block * 3, 'p');
        // Each plain block becomes one 256-byte ciphertext block, so three blocks give 768 bytes.
        QByteArray encrypted = RsaEncrypt(policy, key.get(), plain);
        EXPECT_EQ(encrypted.size(), 256 * 3);
        EXPECT_EQ(RsaDecrypt(policy, key.get(), encrypted), plain);
        // Byte 300 lies in the second ciphertext block, and one flipped bit there must make the
        // whole decryption fail.
        encrypted[300] = static_cast<char>(encrypted[300] ^ 1);
        EXPECT_FALSE(RsaDecrypt(policy, key.get(), encrypted));
        // 100 bytes is less than one ciphertext block, so this must fail too.
        EXPECT_FALSE(RsaDecrypt(policy, key.get(), encrypted.left(100)));
    }
    // PSS and PKCS#1 v1.5 signatures are not taken for each other.
    const QByteArray pkcs1 = RsaSign(Policy("Basic256Sha256"), key.get(), data);
    // A PKCS#1 v1.5 signature made under Basic256Sha256 must not verify under the PSS policy with
    // the same key.
    EXPECT_FALSE(RsaVerify(Policy("Aes256_Sha256_RsaPss"), key.get(), data, pkcs1));
}
