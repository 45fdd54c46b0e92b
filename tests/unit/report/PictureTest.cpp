#include "Picture.h"

#include "ReportError.h"
#include "ReportTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct Format {
    const char* name;
    const char* mimeType;
};

class PictureFormatTest : public testing::TestWithParam<Format> {};

TEST_P(PictureFormatTest, IsToldFromItsBytesAndDecoded)
{
    const QByteArray bytes = ImageFile(RedGreenImage(40), GetParam().name);
    const TPicture picture = TPicture::Decode(bytes);
    EXPECT_EQ(picture.Bytes(), bytes);
    EXPECT_EQ(picture.MimeType(), QString::fromLatin1(GetParam().mimeType));
    ASSERT_EQ(picture.Image().size(), QSize(40, 20));
    // JPEG is lossy: near the colours is enough.
    EXPECT_GT(qRed(picture.Image().pixel(5, 10)), 200);
    EXPECT_GT(qGreen(picture.Image().pixel(35, 10)), 200);
    EXPECT_LT(qRed(picture.Image().pixel(35, 10)), 60);
}

INSTANTIATE_TEST_SUITE_P(Formats, PictureFormatTest,
                         testing::Values(Format{"PNG", "image/png"}, Format{"JPEG", "image/jpeg"},
                                         Format{"BMP", "image/bmp"}),
                         [](const testing::TestParamInfo<Format>& test) {
                             return test.param.name;
                         });

struct Refusal {
    const char* name;
    QByteArray bytes;
    const char* message;
};

class PictureRefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(PictureRefusalTest, IsAnErrorNotACrash)
{
    try {
        TPicture::Decode(GetParam().bytes);
        FAIL() << "accepted";
    } catch (const ReportError& error) {
        EXPECT_TRUE(error.Message().contains(QString::fromUtf8(GetParam().message)))
            << error.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, PictureRefusalTest,
    testing::Values(
        Refusal{"Empty", QByteArray(), "no PNG, JPEG or BMP"},
        Refusal{"Gif", QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;"), "no PNG, JPEG or BMP"},
        Refusal{"Text", QByteArray("<svg/>"), "no PNG, JPEG or BMP"},
        Refusal{"TruncatedPng", ImageFile(RedGreenImage(40), "PNG").left(40),
                "PNG picture cannot be read: it is cut short or damaged"},
        Refusal{"DamagedPng", ImageFile(RedGreenImage(40), "PNG").replace("IDAT", "IDAu"),
                "cut short or damaged"},
        Refusal{"PngWithoutEnd", ImageFile(RedGreenImage(40), "PNG").chopped(12),
                "cut short or damaged"},
        Refusal{"BrokenJpeg", QByteArray("\xff\xd8\xff\xe0") + QByteArray(100, '\0'),
                "cannot be read"},
        Refusal{"HugeBmp", BmpClaiming(6000, 6000), "6000 × 6000 pixels, more than 25000000"}),
    [](const testing::TestParamInfo<Refusal>& test) { return test.param.name; });

TEST(PictureTest, DecodedImagesAliveShareABudget)
{
    const QByteArray png = ImageFile(RedGreenImage(100), "PNG"); // 100 × 50 pixels, 20 000 bytes
    const qint64 before = TPicture::DecodedBytes();
    const qint64 budget = before + 30'000;
    TPicture first = TPicture::Decode(png, budget);
    TPicture copy = first;
    EXPECT_EQ(TPicture::DecodedBytes(), before + 20'000) << "a copy shares the image";
    const auto refused = [&] {
        try {
            TPicture::Decode(png, budget);
        } catch (const ReportError& error) {
            return error.Message().contains(QStringLiteral("decoded, the limit"));
        }
        return false;
    };
    EXPECT_TRUE(refused());
    first = TPicture();
    EXPECT_TRUE(refused()) << "the copy still holds the image";
    copy = TPicture();
    EXPECT_EQ(TPicture::DecodedBytes(), before);
    EXPECT_FALSE(refused());
}

struct Fit {
    const char* name;
    bool stretch;
    bool keepAspectRatio;
    bool center;
    QRectF expected; // of a 96 × 48 pixel picture (25.4 × 12.7 mm) in 40 × 40 mm at 10, 10
};

class PictureFitTest : public testing::TestWithParam<Fit> {};

TEST_P(PictureFitTest, PlacesThePictureInItsBounds)
{
    TPictureObject picture = Picture(QRectF(10, 10, 40, 40), RedGreenImage(96));
    picture.stretch = GetParam().stretch;
    picture.keepAspectRatio = GetParam().keepAspectRatio;
    picture.center = GetParam().center;
    const QRectF rect = picture.ImageRect();
    const QRectF& expected = GetParam().expected;
    for (const auto& [actual, wanted] :
         {std::pair{rect.left(), expected.left()}, std::pair{rect.top(), expected.top()},
          std::pair{rect.width(), expected.width()}, std::pair{rect.height(), expected.height()}})
        EXPECT_NEAR(actual, wanted, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Fits, PictureFitTest,
    testing::Values(Fit{"Stretched", true, false, false, QRectF(10, 10, 40, 40)},
                    Fit{"KeepingItsShape", true, true, false, QRectF(10, 10, 40, 20)},
                    Fit{"KeepingItsShapeCentred", true, true, true, QRectF(10, 20, 40, 20)},
                    Fit{"OwnSize", false, true, false, QRectF(10, 10, 25.4, 12.7)},
                    Fit{"OwnSizeCentred", false, false, true, QRectF(17.3, 23.65, 25.4, 12.7)}),
    [](const testing::TestParamInfo<Fit>& test) { return test.param.name; });

} // namespace
