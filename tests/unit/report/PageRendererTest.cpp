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

} // namespace
