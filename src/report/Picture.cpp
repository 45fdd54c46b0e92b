#include "Picture.h"

#include "ReportError.h"

#include <QBuffer>
#include <QImageReader>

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

} // namespace

TPicture TPicture::Decode(const QByteArray& bytes)
{
    TPicture picture;
    picture.format_ = FormatOf(bytes);
    if (picture.format_.isEmpty())
        throw ReportError(QStringLiteral("the picture is no PNG, JPEG or BMP file"));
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
    picture.image_ = reader.read();
    if (picture.image_.isNull())
        throw ReportError(
            QStringLiteral("the %1 picture cannot be read: %2")
                .arg(QString::fromLatin1(picture.format_.toUpper()), reader.errorString()));
    if (qint64(picture.image_.width()) * picture.image_.height() > MaxPixels)
        throw ReportError(QStringLiteral("the picture has more than %1 pixels").arg(MaxPixels));
    picture.bytes_ = bytes;
    return picture;
}

QString TPicture::MimeType() const
{
    return QStringLiteral("image/") + QString::fromLatin1(format_);
}
