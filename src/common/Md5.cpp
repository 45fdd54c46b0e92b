#include "Md5.h"

#include <QCryptographicHash>
#include <algorithm>

namespace {

TMD5Digest ToDigest(const QByteArray& bytes)
{
    TMD5Digest digest{};
    std::copy_n(bytes.constBegin(), digest.size(), digest.begin());
    return digest;
}

} // namespace

TMD5Digest DigestOfText(const QByteArray& text)
{
    return ToDigest(QCryptographicHash::hash(text, QCryptographicHash::Md5));
}

QString DigestToHex(const TMD5Digest& digest)
{
    const QByteArray bytes(reinterpret_cast<const char*>(digest.data()), digest.size());
    return QString::fromLatin1(bytes.toHex().toUpper());
}

bool DigestsEqual(const TMD5Digest& a, const TMD5Digest& b)
{
    return a == b;
}
