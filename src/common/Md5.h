#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

class QIODevice;

// A 16-byte MD5 digest (RFC 1321).
using TMD5Digest = std::array<std::uint8_t, 16>;

// Digest of the bytes of text.
TMD5Digest DigestOfText(const QByteArray& text);
// Digest of the whole stream from its start; the stream's position is restored
// afterwards, also when reading fails.
TMD5Digest DigestOfStream(QIODevice& stream);
// 32 upper-case hexadecimal digits, first byte first.
QString DigestToHex(const TMD5Digest& digest);
bool DigestsEqual(const TMD5Digest& a, const TMD5Digest& b);
