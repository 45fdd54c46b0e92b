#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>

class SettingsStore;

// The key of the configuration file's cipher: 64 bytes.
using CipherKey = std::array<std::uint8_t, 64>;

// The key every build uses unless the settings say otherwise.
CipherKey DefaultCipherKey();

// Where the key setting lives: 128 hexadecimal digits in the value
// CipherKeyValueName of the key CipherKeySettingsKey.
inline const QString CipherKeySettingsKey = QStringLiteral("\\Software\\Taskvane\\Configuration");
inline const QString CipherKeyValueName = QStringLiteral("CipherKey");

// The configured key, or the default one when the setting is absent. Throws
// std::runtime_error when the setting is present but malformed; the message
// never contains the key.
CipherKey ConfiguredCipherKey(const SettingsStore& settings);

// RC6-32/20 over the stored layout of the configuration file: the MD5 digest
// of the document, then the document; every complete 16-byte block encrypted
// on its own, a tail of L mod 16 bytes left plain.
class TCrypter {
public:
    // Any key length from 1 to 255 bytes; the configuration uses 64.
    explicit TCrypter(QByteArrayView key);
    explicit TCrypter(const CipherKey& key);

    void EncryptBlock(std::uint8_t* block) const;
    void DecryptBlock(std::uint8_t* block) const;

    QByteArray EncryptStream(const QByteArray& document) const;
    // The document, or nothing when the digest does not match (a damaged
    // file, another key, fewer than 16 bytes).
    std::optional<QByteArray> DecryptStream(const QByteArray& stored) const;

    static std::uint32_t RotL(std::uint32_t word, std::uint32_t count)
    {
        return std::rotl(word, static_cast<int>(count % 32));
    }
    static std::uint32_t RotR(std::uint32_t word, std::uint32_t count)
    {
        return std::rotr(word, static_cast<int>(count % 32));
    }

private:
    void SetupKey(QByteArrayView key);

    static constexpr int Rounds = 20;
    std::array<std::uint32_t, 2 * Rounds + 4> S{};
};

// The document stored in a file, or nothing when the file does not exist or
// fails the digest check. Throws std::runtime_error when the file cannot be read.
std::optional<QByteArray> LoadCryptedXml(const QString& fileName, const CipherKey& key);
// Replaces the file atomically: a failure leaves the old file as it was and
// throws std::runtime_error with a readable message.
void SaveCryptedXml(const QByteArray& document, const QString& fileName, const CipherKey& key);
