#include "ReportTestSupport.h"

#include "PreparedReportXml.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <gtest/gtest.h>

void PrintTo(const TPreparedReport& report, std::ostream* out)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WritePreparedReport(buffer, report);
    *out << '\n' << buffer.data().toStdString();
}

TTextObject Text(double left, double top, double width, double height, const QString& text)
{
    TTextObject object;
    object.bounds = QRectF(left, top, width, height);
    object.text = text;
    return object;
}

TLineObject Line(double x1, double y1, double x2, double y2)
{
    TLineObject line;
    line.from = QPointF(x1, y1);
    line.to = QPointF(x2, y2);
    return line;
}

TReportPage Page(QList<TReportObject> objects, QSizeF size)
{
    return TReportPage{size, std::move(objects)};
}

QByteArray ImageFile(const QImage& image, const char* format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return buffer.data();
}

QImage RedGreenImage(int width)
{
    QImage image(width, width / 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = width / 2; x < width; ++x)
            image.setPixel(x, y, qRgb(0, 255, 0));
    }
    return image;
}

TPictureObject Picture(const QRectF& bounds, const QImage& image)
{
    TPictureObject picture;
    picture.bounds = bounds;
    picture.picture = TPicture::Decode(ImageFile(image, "PNG"));
    return picture;
}

QByteArray BmpClaiming(qint32 width, qint32 height)
{
    QByteArray bytes = ImageFile(RedGreenImage(4), "BMP");
    qToLittleEndian(width, bytes.data() + 18);
    qToLittleEndian(height, bytes.data() + 22);
    return bytes;
}

QStringList TextsOf(const TReportPage& page)
{
    QStringList texts;
    for (const TReportObject& object : page.objects) {
        if (const auto* text = std::get_if<TTextObject>(&object))
            texts << text->text;
    }
    return texts;
}

QString RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(30000);
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program << " " << arguments.join(u' ') << ": " << process.errorString() << " "
        << QString::fromLocal8Bit(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString PdfInfoField(const QString& pdfFile, const QString& field)
{
    for (const QString& line : RunTool(QStringLiteral("pdfinfo"), {pdfFile}).split(u'\n')) {
        if (line.startsWith(field + u':'))
            return line.sliced(field.size() + 1).trimmed();
    }
    return QString();
}

QByteArray ReadFile(const QString& fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << fileName;
    return file.readAll();
}

void WriteFile(const QString& fileName, const QByteArray& content)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << fileName;
    file.write(content);
}
