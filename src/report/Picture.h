#pragma once

#include <QByteArray>
#include <QImage>

// A picture embedded in a report: the bytes of its PNG, JPEG or BMP file as
// they were given, and the image decoded from them once and shared by every
// copy, so that a logo on each page costs its memory once.
class TPicture {
public:
    // Far beyond a photograph of 6000 × 4000 pixels; its image takes 100 MB.
    static constexpr qint64 MaxPixels = 25'000'000;

    TPicture() = default; // no picture

    // Throws ReportError when the bytes are no PNG, JPEG or BMP file, cannot
    // be decoded, or hold more than MaxPixels pixels.
    static TPicture Decode(const QByteArray& bytes);

    bool IsNull() const { return bytes_.isEmpty(); }
    const QByteArray& Bytes() const { return bytes_; }
    const QImage& Image() const { return image_; }
    // "image/png", "image/jpeg" or "image/bmp".
    QString MimeType() const;

    // The same file is the same picture.
    friend bool operator==(const TPicture& a, const TPicture& b) { return a.bytes_ == b.bytes_; }

private:
    QByteArray bytes_;
    QByteArray format_;
    QImage image_;
};
