#include "Crypter.h"

#include "AtomicFile.h"
#include "Md5.h"
#include "SettingsStore.h"

#include <QFile>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::uint32_t P32 = 0xB7E15163;
constexpr std::uint32_t Q32 = 0x9E3779B9;
constexpr int BlockSize = 16;
constexpr int DigestSize = 16;

std::uint32_t LoadWord(const std::uint8_t* bytes)
{
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

void StoreWord(std::uint32_t word, std::uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

} // namespace

CipherKey DefaultCipherKey()
{
    // Fixed for every build, so that every copy reads the files of every other.
    static constexpr CipherKey Key = {
        0x5A, 0x1F, 0xC3, 0x88, 0x27, 0x6E, 0xB4, 0x09, 0xD1, 0x3C, 0x72, 0xE5, 0x4B,
        0x90, 0x0D, 0xA6, 0x61, 0xF8, 0x2E, 0x97, 0xBC, 0x43, 0x15, 0xDA, 0x7F, 0x08,
        0xE9, 0x34, 0xC2, 0x5D, 0x86, 0x1B, 0xF0, 0x6A, 0x39, 0xA4, 0x0E, 0xD7, 0x52,
        0xCB, 0x93, 0x2F, 0x78, 0xE1, 0x16, 0xBD, 0x4C, 0x85, 0x20, 0xFA, 0x67, 0x9E,
        0x03, 0xB8, 0xD5, 0x4A, 0x31, 0xEC, 0x8F, 0x76, 0x1D, 0xC0, 0x59, 0xA2,
    };
    return Key;
}

CipherKey ConfiguredCipherKey(const SettingsStore& settings)
{
    const std::optional<QString> setting =
        settings.ReadString(CipherKeySettingsKey, CipherKeyValueName);
    if (!setting)
        return DefaultCipherKey();
    const QByteArray hex = setting->trimmed().toLatin1();
    const bool wellFormed = hex.size() == 2 * static_cast<qsizetype>(CipherKey().size()) &&
                            std::all_of(hex.begin(), hex.end(), [](char c) {
                                return std::isxdigit(static_cast<unsigned char>(c));
                            });
    if (!wellFormed) {
        throw std::runtime_error(QStringLiteral("The setting %1\\%2 is not 128 hexadecimal digits")
                                     .arg(CipherKeySettingsKey, CipherKeyValueName)
                                     .toStdString());
    }
    const QByteArray bytes = QByteArray::fromHex(hex);
    CipherKey key{};
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

TCrypter::TCrypter(QByteArrayView key)
{
    if (key.isEmpty() || key.size() > 255)
        throw std::invalid_argument("an RC6 key has 1 to 255 bytes");
    SetupKey(key);
}

TCrypter::TCrypter(const CipherKey& key)
    : TCrypter(QByteArrayView(reinterpret_cast<const char*>(key.data()), key.size()))
{}

void TCrypter::SetupKey(QByteArrayView key)
{
    const int words = static_cast<int>((key.size() + 3) / 4);
    std::array<std::uint32_t, 64> L{};
    for (qsizetype i = 0; i < key.size(); ++i)
        L[static_cast<size_t>(i / 4)] |= std::uint32_t{static_cast<std::uint8_t>(key[i])}
                                         << (8 * (i % 4));

    S[0] = P32;
    for (size_t i = 1; i < S.size(); ++i)
        S[i] = S[i - 1] + Q32;

    std::uint32_t A = 0;
    std::uint32_t B = 0;
    size_t i = 0;
    size_t j = 0;
    const int steps = 3 * std::max(static_cast<int>(S.size()), words);
    for (int step = 0; step < steps; ++step) {
        A = S[i] = RotL(S[i] + A + B, 3);
        B = L[j] = RotL(L[j] + A + B, A + B);
        i = (i + 1) % S.size();
        j = (j + 1) % static_cast<size_t>(words);
    }
}

void TCrypter::EncryptBlock(std::uint8_t* block) const
{
    std::uint32_t A = LoadWord(block);
    std::uint32_t B = LoadWord(block + 4) + S[0];
    std::uint32_t C = LoadWord(block + 8);
    std::uint32_t D = LoadWord(block + 12) + S[1];
    for (int r = 1; r <= Rounds; ++r) {
        const std::uint32_t t = RotL(B * (2 * B + 1), 5);
        const std::uint32_t u = RotL(D * (2 * D + 1), 5);
        A = RotL(A ^ t, u) + S[static_cast<size_t>(2 * r)];
        C = RotL(C ^ u, t) + S[static_cast<size_t>(2 * r + 1)];
        const std::uint32_t first = A;
        A = B;
        B = C;
        C = D;
        D = first;
    }
    StoreWord(A + S[2 * Rounds + 2], block);
    StoreWord(B, block + 4);
    StoreWord(C + S[2 * Rounds + 3], block + 8);
    StoreWord(D, block + 12);
}

void TCrypter::DecryptBlock(std::uint8_t* block) const
{
    std::uint32_t A = LoadWord(block) - S[2 * Rounds + 2];
    std::uint32_t B = LoadWord(block + 4);
    std::uint32_t C = LoadWord(block + 8) - S[2 * Rounds + 3];
    std::uint32_t D = LoadWord(block + 12);
    for (int r = Rounds; r >= 1; --r) {
        const std::uint32_t last = D;
        D = C;
        C = B;
        B = A;
        A = last;
        const std::uint32_t u = RotL(D * (2 * D + 1), 5);
        const std::uint32_t t = RotL(B * (2 * B + 1), 5);
        C = RotR(C - S[static_cast<size_t>(2 * r + 1)], t) ^ u;
        A = RotR(A - S[static_cast<size_t>(2 * r)], u) ^ t;
    }
    StoreWord(A, block);
    StoreWord(B - S[0], block + 4);
    StoreWord(C, block + 8);
    StoreWord(D - S[1], block + 12);
}

QByteArray TCrypter::EncryptStream(const QByteArray& document) const
{
    const TMD5Digest digest = DigestOfText(document);
    QByteArray stored(DigestSize + document.size(), Qt::Uninitialized);
    std::memcpy(stored.data(), digest.data(), DigestSize);
    std::memcpy(stored.data() + DigestSize, document.constData(),
                static_cast<size_t>(document.size()));
    auto* bytes = reinterpret_cast<std::uint8_t*>(stored.data());
    for (qsizetype offset = 0; stored.size() - offset >= BlockSize; offset += BlockSize)
        EncryptBlock(bytes + offset);
    return stored;
}

std::optional<QByteArray> TCrypter::DecryptStream(const QByteArray& stored) const
{
    if (stored.size() < DigestSize)
        return std::nullopt;
    QByteArray plain = stored;
    auto* bytes = reinterpret_cast<std::uint8_t*>(plain.data());
    for (qsizetype offset = 0; plain.size() - offset >= BlockSize; offset += BlockSize)
        DecryptBlock(bytes + offset);
    QByteArray document = plain.mid(DigestSize);
    TMD5Digest expected{};
    std::memcpy(expected.data(), plain.constData(), DigestSize);
    if (!DigestsEqual(DigestOfText(document), expected))
        return std::nullopt;
    return document;
}

std::optional<QByteArray> LoadCryptedXml(const QString& fileName, const CipherKey& key)
{
    QFile file(fileName);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()).toStdString());
    const QByteArray stored = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(
            QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString()).toStdString());
    return TCrypter(key).DecryptStream(stored);
}

void SaveCryptedXml(const QByteArray& document, const QString& fileName, const CipherKey& key)
{
    ReplaceFileContent(fileName, TCrypter(key).EncryptStream(document));
}
