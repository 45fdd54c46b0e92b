#include "PageRenderer.h"

#include "ReportTestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// The page drawn on white paper at `pixelsPerMm`.
QImage Render(const TReportPage& page, double pixelsPerMm, qsizetype highlighted = -1)
{
    QImage image(PageSizeInPixels(page, pixelsPerMm).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page, QPointF(), pixelsPerMm, highlighted);
    return image;
}

bool IsInk(QRgb pixel)
{
    return qGray(pixel) < 128;
}

// The smallest rectangle holding every dark pixel; empty when there is none.
QRect InkBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (IsInk(image.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

struct Placement {
    const char* name;
    Qt::Alignment alignment;
    double inkCentreX; // of the object's 60 mm width, in millimetres from its left edge
    double inkCentreY; // of its 20 mm height
};

class TextPlacementTest : public testing::TestWithParam<Placement> {};

TEST_P(TextPlacementTest, InkStaysInTheObjectAtItsAlignment)
{
    constexpr double Scale = 4; // pixels per millimetre
    TTextObject text = Text(20, 10, 60, 20, QStringLiteral("ЖЖЖ"));
    text.alignment = GetParam().alignment;
    const QImage image = Render(Page({text}, QSizeF(100, 40)), Scale);

    const QRect ink = InkBounds(image);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(QRectF(20 * Scale, 10 * Scale, 60 * Scale, 20 * Scale).contains(QRectF(ink)))
        << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    // Within 5 mm of where the alignment puts it.
    EXPECT_NEAR(ink.center().x() / Scale - 20, GetParam().inkCentreX, 5);
    EXPECT_NEAR(ink.center().y() / Scale - 10, GetParam().inkCentreY, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Alignments, TextPlacementTest,
    testing::Values(Placement{"TopLeft", Qt::AlignLeft | Qt::AlignTop, 5, 2},
                    Placement{"Centre", Qt::AlignCenter, 30, 10},
                    Placement{"BottomRight", Qt::AlignRight | Qt::AlignBottom, 55, 18}),
    [](const testing::TestParamInfo<Placement>& test) { return test.param.name; });

TEST(PageRendererTest, TextGrowsWithTheZoom)
{
    const TReportPage page =
        Page({Text(10, 10, 80, 20, QStringLiteral("Масштаб"))}, QSizeF(100, 40));
    const QRect small = InkBounds(Render(page, 2));
    const QRect large = InkBounds(Render(page, 6));
    EXPECT_NEAR(double(large.width()) / small.width(), 3, 0.3);
    EXPECT_NEAR(large.left() / 6.0, small.left() / 2.0, 1);
}

TEST(PageRendererTest, LinesFramesAndFillsAreDrawn)
{
    constexpr double Scale = 4;
    TLineObject line = Line(10, 30, 90, 30);
    line.thickness = 0.5;
    TTextObject framed = Text(10, 5, 20, 10, QString());
    framed.frame = AllEdges;
    TTextObject filled = Text(50, 5, 20, 10, QString());
    filled.fill = Qt::blue;
    const QImage image = Render(Page({line, framed, filled}, QSizeF(100, 40)), Scale);

    EXPECT_TRUE(IsInk(image.pixel(50 * Scale, 30 * Scale)));
    EXPECT_FALSE(IsInk(image.pixel(50 * Scale, 33 * Scale)));
    EXPECT_TRUE(IsInk(image.pixel(10 * Scale, 10 * Scale))) << "the frame's left edge";
    EXPECT_FALSE(IsInk(image.pixel(20 * Scale, 10 * Scale))) << "inside the frame";
    EXPECT_EQ(image.pixel(60 * Scale, 10 * Scale), QColor(Qt::blue).rgb());
}

TEST(PageRendererTest, MarksOnlyTheHighlightedObject)
{
    constexpr double Scale = 4;
    const TReportPage page =
        Page({Text(0, 0, 20, 10, QStringLiteral(".")), Text(30, 0, 20, 10, QStringLiteral("."))},
             QSizeF(60, 10));
    const QImage image = Render(page, Scale, 1);
    EXPECT_EQ(image.pixel(15 * Scale, 8 * Scale), qRgb(255, 255, 255));
    const QColor marked(image.pixel(45 * Scale, 8 * Scale));
    EXPECT_GT(marked.red(), 200);
    EXPECT_LT(marked.blue(), 200) << "a yellow mark";
}

TEST(PageRendererTest, ChartsDrawBarsAndLinesInTheirSeriesColours)
{
    TChartObject chart;
    chart.bounds = QRectF(10, 10, 80, 50);
    chart.title = QStringLiteral("Output");
    chart.categories = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    chart.series = {
        TChartSeries{
            QStringLiteral("Fact"), QColor(0, 0, 255), TChartKind::Bar, {10.0, std::nullopt, 30.0}},
        TChartSeries{
            QStringLiteral("Plan"), QColor(255, 0, 0), TChartKind::Line, {20.0, 20.0, 20.0}}};
    constexpr double Scale = 4;
    const QImage image = Render(Page({chart}, QSizeF(100, 70)), Scale);
    const auto blueBetween = [&](double leftMm, double rightMm) { // pixels, over the whole height
        int pixels = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = static_cast<int>(leftMm * Scale); x < static_cast<int>(rightMm * Scale);
                 ++x)
                pixels += image.pixel(x, y) == qRgb(0, 0, 255);
        }
        return pixels;
    };
    // The value axis' labels take the chart's left edge; the three slots share the rest.
    EXPECT_GT(blueBetween(10, 42), 0);
    EXPECT_GT(blueBetween(62, 90), 2 * blueBetween(10, 42))
        << "the third bar is three times as tall as the first";
    EXPECT_EQ(blueBetween(46, 60), 0) << "no bar where there is no value";
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            red += image.pixel(x, y) == qRgb(255, 0, 0);
    }
    EXPECT_GT(red, 0) << "the line";
    EXPECT_FALSE(InkBounds(image).isEmpty()) << "axes and labels";
    EXPECT_TRUE(QRect(0, 0, image.width(), static_cast<int>(10 * Scale))
                    .intersected(InkBounds(image))
                    .isEmpty())
        << "nothing is drawn outside the chart";
}

// Colours of the painted page, loose enough for antialiased edges.
bool IsBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

bool IsWhite(QRgb pixel)
{
    return qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) > 240;
}

bool IsBlack(QRgb pixel)
{
    return qRed(pixel) < 100 && qGreen(pixel) < 100 && qBlue(pixel) < 100;
}

QRgb PixelAtMm(const QImage& image, double xMm, double yMm, double scale)
{
    return image.pixel(static_cast<int>(xMm * scale), static_cast<int>(yMm * scale));
}

TEST(PageRendererTest, FramesOnlyTheChosenSidesInTheirWidthAndColour)
{
    constexpr double Scale = 4;
    TTextObject text = Text(10, 10, 40, 20, QString());
    text.frame = Qt::LeftEdge | Qt::BottomEdge;
    text.frameWidth = 1;
    text.frameColor = Qt::red;
    const QImage image = Render(Page({text}, QSizeF(60, 40)), Scale);
    const auto at = [&](double x, double y) {
        return PixelAtMm(image, x, y, Scale);
    };

    EXPECT_EQ(at(9.7, 20), qRgb(255, 0, 0)) << "the left side, half its width outside";
    EXPECT_EQ(at(10.3, 20), qRgb(255, 0, 0)) << "and half inside";
    EXPECT_EQ(at(10.8, 20), qRgb(255, 255, 255)) << "no wider than 1 mm";
    EXPECT_EQ(at(30, 29.8), qRgb(255, 0, 0)) << "the bottom side";
    EXPECT_EQ(at(9.7, 30.3), qRgb(255, 0, 0)) << "the corner is closed";
    EXPECT_EQ(at(30, 10), qRgb(255, 255, 255)) << "no top side";
    EXPECT_EQ(at(50, 20), qRgb(255, 255, 255)) << "no right side";
}

struct Turn {
    const char* name;
    int rotation;
    QRectF bounds;
    QPointF inkNear; // where the start of the text lands, in millimetres
};

class TextRotationTest : public testing::TestWithParam<Turn> {};

TEST_P(TextRotationTest, TextRunsInItsDirectionFromItsStart)
{
    constexpr double Scale = 4;
    TTextObject text = Text(GetParam().bounds.x(), GetParam().bounds.y(), GetParam().bounds.width(),
                            GetParam().bounds.height(), QStringLiteral("ЖЖЖ"));
    text.rotation = GetParam().rotation;
    const QImage image = Render(Page({text}, QSizeF(80, 80)), Scale);

    const QRect ink = InkBounds(image);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(QRectF(Scale * GetParam().bounds.topLeft(), Scale * GetParam().bounds.size())
                    .contains(QRectF(ink)));
    const bool upright = GetParam().rotation % 180 == 0;
    EXPECT_EQ(ink.width() > ink.height(), upright)
        << ink.width() << "x" << ink.height() << ": the line runs along the turned box";
    EXPECT_NEAR(ink.center().x() / Scale, GetParam().inkNear.x(), upright ? 12 : 4);
    EXPECT_NEAR(ink.center().y() / Scale, GetParam().inkNear.y(), upright ? 4 : 12);
}

// "ЖЖЖ" is about 10 mm long: at the start of its 60 mm box, at the top of its reading direction.
INSTANTIATE_TEST_SUITE_P(
    Rotations, TextRotationTest,
    testing::Values(Turn{"None", 0, QRectF(10, 10, 60, 10), QPointF(16, 13)},
                    Turn{"Quarter", 90, QRectF(10, 10, 10, 60), QPointF(13, 64)},
                    Turn{"Half", 180, QRectF(10, 10, 60, 10), QPointF(64, 17)},
                    Turn{"ThreeQuarters", 270, QRectF(10, 10, 10, 60), QPointF(17, 16)}),
    [](const testing::TestParamInfo<Turn>& test) { return test.param.name; });

TEST(PageRendererTest, WrapsWordsOnlyWhenAsked)
{
    constexpr double Scale = 4;
    TTextObject wrapped = Text(10, 10, 20, 30, QStringLiteral("ЖЖЖ ЖЖЖ ЖЖЖ ЖЖЖ"));
    TTextObject oneLine = wrapped;
    oneLine.wordWrap = false;
    const QRect wrappedInk = InkBounds(Render(Page({wrapped}, QSizeF(60, 50)), Scale));
    const QRect oneLineInk = InkBounds(Render(Page({oneLine}, QSizeF(60, 50)), Scale));
    EXPECT_GT(wrappedInk.height(), 3 * oneLineInk.height()) << "four lines";
    EXPECT_GT(oneLineInk.right(), wrappedInk.right()) << "the line runs on past the break";
    EXPECT_LT(oneLineInk.right(), 30 * Scale) << "and is cut off at the bounds";
}

TEST(PageRendererTest, NeededHeightFollowsWrappingAndTurning)
{
    TTextObject wrapped = Text(0, 0, 20, 5, QStringLiteral("word word word word word"));
    TTextObject oneLine = wrapped;
    oneLine.wordWrap = false;
    TTextObject turned = wrapped;
    turned.rotation = 90;
    EXPECT_GT(NeededTextHeight(wrapped), 3 * NeededTextHeight(oneLine));
    EXPECT_GT(NeededTextHeight(oneLine), 0);
    EXPECT_EQ(NeededTextHeight(turned), 5) << "its lines run down the box";
}

TEST(PageRendererTest, UnderlinesAndStrikesOut)
{
    constexpr double Scale = 8;
    const TTextObject dots = Text(10, 10, 40, 10, QStringLiteral("......"));
    TTextObject underlined = dots;
    underlined.underline = true;
    TTextObject struck = dots;
    struck.strikeOut = true;
    const QRect plain = InkBounds(Render(Page({dots}, QSizeF(60, 30)), Scale));
    const QRect under = InkBounds(Render(Page({underlined}, QSizeF(60, 30)), Scale));
    const QRect through = InkBounds(Render(Page({struck}, QSizeF(60, 30)), Scale));
    ASSERT_FALSE(plain.isEmpty());
    EXPECT_GT(under.bottom(), plain.bottom()) << "a line below the dots";
    EXPECT_EQ(under.top(), plain.top());
    EXPECT_LT(through.top(), plain.top() - 4) << "a line well above the dots";
    EXPECT_EQ(through.bottom(), plain.bottom());
}

struct ShapeProbe {
    const char* name;
    TShapeKind kind;
    const char* expected; // at the probes below: b blue fill, k black outline, w white paper
};

class ShapeTest : public testing::TestWithParam<ShapeProbe> {};

TEST_P(ShapeTest, FillsAndOutlinesItsOwnForm)
{
    constexpr double Scale = 4;
    TShapeObject shape;
    shape.bounds = QRectF(10, 10, 40, 20);
    shape.kind = GetParam().kind;
    shape.thickness = 0.5;
    shape.fill = Qt::blue;
    const QImage image = Render(Page({shape}, QSizeF(60, 40)), Scale);
    // The centre, just inside the top left and bottom left corners (where a
    // triangle's side runs), below the top middle, the middle of the left side.
    const QPointF probes[] = {{30, 20}, {11, 11}, {11, 29}, {30, 13}, {10, 20}};
    const std::string expected = GetParam().expected;
    ASSERT_EQ(expected.size(), std::size(probes));
    for (size_t i = 0; i < expected.size(); ++i) {
        const QRgb pixel = PixelAtMm(image, probes[i].x(), probes[i].y(), Scale);
        const bool matches = expected[i] == 'b'   ? IsBlue(pixel)
                             : expected[i] == 'k' ? IsBlack(pixel)
                                                  : IsWhite(pixel);
        EXPECT_TRUE(matches) << "probe " << i << " at " << probes[i].x() << "," << probes[i].y()
                             << " is " << QColor(pixel).name().toStdString() << ", not "
                             << expected[i];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ShapeTest,
    testing::Values(ShapeProbe{"Rectangle", TShapeKind::Rectangle, "bbbbk"},
                    ShapeProbe{"RoundedRectangle", TShapeKind::RoundedRectangle, "bwwbk"},
                    ShapeProbe{"Ellipse", TShapeKind::Ellipse, "bwwbk"},
                    ShapeProbe{"Triangle", TShapeKind::Triangle, "bwkbw"},
                    ShapeProbe{"Diamond", TShapeKind::Diamond, "bwwbk"}),
    [](const testing::TestParamInfo<ShapeProbe>& test) { return test.param.name; });

TEST(PageRendererTest, ShapeWithoutThicknessHasNoOutline)
{
    constexpr double Scale = 4;
    TShapeObject shape;
    shape.bounds = QRectF(10, 10, 40, 20);
    shape.thickness = 0;
    const QImage image = Render(Page({shape}, QSizeF(60, 40)), Scale);
    EXPECT_TRUE(InkBounds(image).isEmpty());
}

TEST(PageRendererTest, PicturesAreDrawnWhereTheyFitAndCutToTheirBounds)
{
    constexpr double Scale = 4;
    TPictureObject centred = Picture(QRectF(10, 10, 40, 40), RedGreenImage(96));
    centred.center = true; // 40 × 20 mm from 10, 20
    TPictureObject ownSize = Picture(QRectF(60, 10, 10, 10), RedGreenImage(96));
    ownSize.stretch = false; // 25.4 × 12.7 mm, cut to 10 × 10 mm
    const QImage image = Render(Page({centred, ownSize}, QSizeF(80, 60)), Scale);
    const auto at = [&](double x, double y) {
        return PixelAtMm(image, x, y, Scale);
    };

    EXPECT_EQ(at(20, 30), qRgb(255, 0, 0));
    EXPECT_EQ(at(40, 30), qRgb(0, 255, 0));
    EXPECT_EQ(at(20, 15), qRgb(255, 255, 255)) << "above the centred picture";
    EXPECT_EQ(at(20, 45), qRgb(255, 255, 255)) << "below it";
    EXPECT_EQ(at(65, 15), qRgb(255, 0, 0));
    EXPECT_EQ(at(72, 15), qRgb(255, 255, 255)) << "cut off at the bounds";
    EXPECT_EQ(at(65, 21), qRgb(255, 255, 255));
}

} // namespace
