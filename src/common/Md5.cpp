#include "Md5.h"

#include <QCryptographicHash>
#include <QIODevice>
#include <algorithm>

namespace {

constexpr qint64 BlockSize = 4096;

TMD5Digest ToDigest(const QByteArray& bytes)
{
    TMD5Digest digest{};
    std::copy_n(bytes.constBegin(), digest.size(), digest.begin());
    return digest;
}

// Puts the stream back where it was, however the reading ends.
class PositionRestorer {
public:
    explicit PositionRestorer(QIODevice& stream) : stream_(stream), position_(stream.pos()) {}
    ~PositionRestorer() { stream_.seek(position_); }
    PositionRestorer(const PositionRestorer&) = delete;
    PositionRestorer& operator=(const PositionRestorer&) = delete;

private:
    QIODevice& stream_;
    qint64 position_;
};

} // namespace

TMD5Digest DigestOfText(const QByteArray& text)
{
    return ToDigest(QCryptographicHash::hash(text, QCryptographicHash::Md5));
}

TMD5Digest DigestOfStream(QIODevice& stream)
{
    QCryptographicHash hash(QCryptographicHash::Md5);
    {
        const PositionRestorer restorer(stream);
        const qint64 size = stream.size();
        stream.seek(0);
        qint64 total = 0;
        char block[BlockSize];
        while (total < size) {
            const qint64 read = stream.read(block, BlockSize);
            if (read <= 0)
                break;
            hash.addData(QByteArrayView(block, read));
            total += read;
        }
    }
    return ToDigest(hash.result());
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
