#include "Crypter.h"

#include "FileSettingsStore.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

TEST(Crypter, MatchesThePublishedRc6Vectors)
{
    struct Vector {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Vector vectors[] = {
        {"00000000000000000000000000000000", "00000000000000000000000000000000",
         "8fc3a53656b1f778c129df4e9848a41e"},
        {"0123456789abcdef0112233445566778", "02132435465768798a9bacbdcedfe0f1",
         "524e192f4715c6231f51f6367ea43f18"},
        {"000000000000000000000000000000000000000000000000", "00000000000000000000000000000000",
         "6cd61bcb190b30384e8a3f168690ae82"},
        {"0123456789abcdef0112233445566778899aabbccddeeff0", "02132435465768798a9bacbdcedfe0f1",
         "688329d019e505041e52e92af95291d4"},
        {"0000000000000000000000000000000000000000000000000000000000000000",
         "00000000000000000000000000000000", "8f5fbd0510d15fa893fa3fda6e857ec2"},
        {"0123456789abcdef0112233445566778899aabbccddeeff01032547698badcfe",
         "02132435465768798a9bacbdcedfe0f1", "c8241816f0d7e48920ad16a1674e5d48"},
    };
    for (const Vector& v : vectors) {
        const TCrypter crypter(Hex(v.key));
        QByteArray block = Hex(v.plain);
        crypter.EncryptBlock(reinterpret_cast<std::uint8_t*>(block.data()));
        EXPECT_EQ(block.toHex(), QByteArray(v.cipher)) << v.key;
        crypter.DecryptBlock(reinterpret_cast<std::uint8_t*>(block.data()));
        EXPECT_EQ(block.toHex(), QByteArray(v.plain)) << v.key;
    }
}

TEST(Crypter, RotationsTakeTheCountModulo32)
{
    EXPECT_EQ(TCrypter::RotL(0x80000001u, 0), 0x80000001u);
    EXPECT_EQ(TCrypter::RotL(0x80000001u, 33), 0x00000003u);
    EXPECT_EQ(TCrypter::RotR(0x00000003u, 1), 0x80000001u);
    EXPECT_EQ(TCrypter::RotR(0x12345678u, 32), 0x12345678u);
}

TEST(Crypter, StoredLayoutEncryptsWholeBlocksAndLeavesTheTailPlain)
{
    const TCrypter crypter(DefaultCipherKey());
    for (const int length : {0, 15, 16, 100, 160}) {
        QByteArray document(length, '\0');
        for (int i = 0; i < length; ++i)
            document[i] = static_cast<char>('a' + i % 26);
        const QByteArray stored = crypter.EncryptStream(document);
        ASSERT_EQ(stored.size(), length + 16) << length;
        const int tail = length % 16;
        EXPECT_EQ(stored.right(tail), document.right(tail)) << length;
        if (length >= 16) {
            EXPECT_EQ(stored.indexOf(document.left(16)), -1) << "whole blocks are encrypted";
        }
        EXPECT_EQ(crypter.DecryptStream(stored), document) << length;
    }
}

TEST(Crypter, AnyChangedByteOrAnotherKeyFailsTheDigest)
{
    const QByteArray document = "<?xml version=\"1.0\"?><root/>";
    const TCrypter crypter(DefaultCipherKey());
    const QByteArray stored = crypter.EncryptStream(document);
    for (int i = 0; i < stored.size(); ++i) {
        QByteArray damaged = stored;
        damaged[i] = static_cast<char>(damaged[i] ^ 0x01);
        EXPECT_EQ(crypter.DecryptStream(damaged), std::nullopt) << i;
    }
    CipherKey other = DefaultCipherKey();
    other[63] ^= 1;
    EXPECT_EQ(TCrypter(other).DecryptStream(stored), std::nullopt);
    EXPECT_EQ(crypter.DecryptStream(QByteArray()), std::nullopt);
    EXPECT_EQ(crypter.DecryptStream(QByteArray(15, 'x')), std::nullopt);
}

TEST(Crypter, TheKeyComesFromTheSettingsOrTheDefault)
{
    QTemporaryDir dir;
    FileSettingsStore settings(dir.filePath(QStringLiteral("registry")));
    EXPECT_EQ(ConfiguredCipherKey(settings), DefaultCipherKey());

    const QString hex = QString(QStringLiteral("0f")).repeated(64);
    settings.WriteString(CipherKeySettingsKey, CipherKeyValueName, hex);
    CipherKey expected;
    expected.fill(0x0f);
    EXPECT_EQ(ConfiguredCipherKey(settings), expected);

    for (const QString& malformed : {QStringLiteral("0f"), hex + QStringLiteral("00"),
                                     QString(QStringLiteral("zz")).repeated(64), QString()}) {
        settings.WriteString(CipherKeySettingsKey, CipherKeyValueName, malformed);
        try {
            ConfiguredCipherKey(settings);
            ADD_FAILURE() << "accepted " << malformed;
        } catch (const std::runtime_error& error) {
            EXPECT_FALSE(QString::fromUtf8(error.what())
                             .contains(malformed.isEmpty() ? QStringLiteral("#") : malformed))
                << "the key is never in a message";
        }
    }
}

TEST(Crypter, FilesRoundTripAndAFailedSaveKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("taskvane.cr"));
    EXPECT_EQ(LoadCryptedXml(file, DefaultCipherKey()), std::nullopt);

    SaveCryptedXml("first", file, DefaultCipherKey());
    EXPECT_EQ(LoadCryptedXml(file, DefaultCipherKey()), QByteArray("first"));
    QFile stored(file);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    const QByteArray before = stored.readAll();
    stored.close();

    // The target is now a folder: the rename over it fails after the temporary file was written.
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/inner")));
    EXPECT_THROW(SaveCryptedXml("second", blocked, DefaultCipherKey()), std::runtime_error);
    EXPECT_THROW(SaveCryptedXml("second", dir.filePath(QStringLiteral("missing/taskvane.cr")),
                                DefaultCipherKey()),
                 std::runtime_error);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("taskvane.cr")})
        << "no temporary file is left behind";
}

} // namespace
