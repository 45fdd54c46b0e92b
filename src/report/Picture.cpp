#include "Picture.h"

#include "ReportError.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <array>
#include <atomic>

namespace {

// Told from the file's first bytes, never from the plugins Qt happens to have.
QByteArray FormatOf(const QByteArray& bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("BM"))
        return QByteArrayLiteral("bmp");
    return {};
}

constexpr auto Crc32Table = [] {
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

quint32 Crc32(QByteArrayView bytes)
{
    quint32 c = 0xffffffffu;
    for (const char byte : bytes)
        c = Crc32Table[(c ^ static_cast<quint8>(byte)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// libpng writes its complaint about a damaged file to standard error before
// Qt hears of it. A file whose chunks do not add up to a whole, checked
// picture is refused before libpng sees it.
bool PngChunksAddUp(const QByteArray& bytes)
{
    qsizetype at = 8; // past the signature
    bool first = true;
    while (bytes.size() - at >= 12) {
        const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at);
        if (length > quint32(bytes.size() - at - 12))
            return false;
        const QByteArrayView typeAndData(bytes.constData() + at + 4, length + 4);
        const QByteArrayView type = typeAndData.first(4);
        if (first && type != "IHDR")
            return false;
        first = false;
        if (Crc32(typeAndData) != qFromBigEndian<quint32>(bytes.constData() + at + 8 + length))
            return false;
        if (type == "IEND")
            return true;
        at += 12 + qsizetype(length);
    }
    return false;
}

std::atomic<qint64> LiveDecodedBytes{0};

} // namespace

struct TPicture::TDecoded {
    explicit TDecoded(QImage decoded) : image(std::move(decoded)), bytes(image.sizeInBytes())
    {
        LiveDecodedBytes += bytes;
    }
    ~TDecoded() { LiveDecodedBytes -= bytes; }
    TDecoded(const TDecoded&) = delete;
    TDecoded& operator=(const TDecoded&) = delete;

    const QImage image;
    const qint64 bytes;
};

qint64 TPicture::DecodedBytes()
{
    return LiveDecodedBytes;
}

const QImage& TPicture::Image() const
{
    static const QImage none;
    return decoded_ ? decoded_->image : none;
}

TPicture TPicture::Decode(const QByteArray& bytes, qint64 budget)
{
    TPicture picture;
    picture.format_ = FormatOf(bytes);
    if (picture.format_.isEmpty())
        throw ReportError(QStringLiteral("the picture is no PNG, JPEG or BMP file"));
    if (picture.format_ == "png" && !PngChunksAddUp(bytes))
        throw ReportError(
            QStringLiteral("the PNG picture cannot be read: it is cut short or damaged"));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, picture.format_);
    reader.setDecideFormatFromContent(false);
    // The size in the file's header, checked before any pixel is decoded.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPixels)
        throw ReportError(QStringLiteral("the picture has %1 × %2 pixels, more than %3")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(MaxPixels));
    const auto beyondBudget = [&](qint64 more) {
        if (LiveDecodedBytes + more > budget)
            throw ReportError(
                QStringLiteral("the pictures would take more than %1 MB decoded, the limit")
                    .arg(budget / (1024 * 1024)));
    };
    // Four bytes a pixel, as most pictures decode.
    if (size.isValid())
        beyondBudget(4 * qint64(size.width()) * size.height());
    QImage image = reader.read();
    if (image.isNull())
        throw ReportError(
            QStringLiteral("the %1 picture cannot be read: %2")
                .arg(QString::fromLatin1(picture.format_.toUpper()), reader.errorString()));
    if (qint64(image.width()) * image.height() > MaxPixels)
        throw ReportError(QStringLiteral("the picture has more than %1 pixels").arg(MaxPixels));
    beyondBudget(image.sizeInBytes());
    picture.decoded_ = std::make_shared<const TDecoded>(std::move(image));
    picture.bytes_ = bytes;
    return picture;
}

QString TPicture::MimeType() const
{
    return QStringLiteral("image/") + QString::fromLatin1(format_);
}
