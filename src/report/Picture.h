#pragma once

#include <QByteArray>
#include <QImage>
#include <memory>

// A picture embedded in a report: the bytes of its PNG, JPEG or BMP file as
// they were given, and the image decoded from them once and shared by every
// copy, so that a logo on each page costs its memory once.
class TPicture {
public:
    // Far beyond a photograph of 6000 × 4000 pixels; its image takes 100 MB.
    static constexpr qint64 MaxPixels = 25'000'000;
    // What the decoded images of all pictures alive may take together: far
    // beyond the pictures of any report, well within a generator's memory,
    // so that a file of many small, highly compressed pictures is refused
    // rather than exhausting memory.
    static constexpr qint64 MaxDecodedBytes = qint64(1) << 30;

    TPicture() = default; // no picture

    // Throws ReportError when the bytes are no PNG, JPEG or BMP file, cannot
    // be decoded, hold more than MaxPixels pixels, or when its image would
    // bring the decoded images alive beyond `budget` bytes.
    static TPicture Decode(const QByteArray& bytes, qint64 budget = MaxDecodedBytes);
    // The bytes the decoded images of all pictures alive take.
    static qint64 DecodedBytes();

    bool IsNull() const { return bytes_.isEmpty(); }
    const QByteArray& Bytes() const { return bytes_; }
    const QImage& Image() const;
    // "image/png", "image/jpeg" or "image/bmp".
    QString MimeType() const;

    // The same file is the same picture.
    friend bool operator==(const TPicture& a, const TPicture& b) { return a.bytes_ == b.bytes_; }

private:
    // The image, counted in DecodedBytes while a picture holds it.
    struct TDecoded;

    QByteArray bytes_;
    QByteArray format_;
    std::shared_ptr<const TDecoded> decoded_;
};
