#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

// A 16-byte MD5 digest (RFC 1321).
using TMD5Digest = std::array<std::uint8_t, 16>;

// Digest of the bytes of text.
TMD5Digest DigestOfText(const QByteArray& text);
// 32 upper-case hexadecimal digits, first byte first.
QString DigestToHex(const TMD5Digest& digest);
bool DigestsEqual(const TMD5Digest& a, const TMD5Digest& b);
