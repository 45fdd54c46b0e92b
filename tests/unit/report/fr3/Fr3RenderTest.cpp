// The engine's memos drawn: frames on the sides the file names, in its
// colour, fills and lines where its pixels put them.

#include "Fr3TemplateReader.h"
#include "PageRenderer.h"
#include "ReportBuilder.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

constexpr double Scale = 10; // pixels to the millimetre

QImage Rendered(const QByteArray& bands)
{
    const TTemplateReading reading = ReadFr3Template(
        R"(<TfrxReport><TfrxReportPage Name="P" PaperWidth="100" PaperHeight="60" LeftMargin="0" TopMargin="0" RightMargin="0" BottomMargin="0">)" +
        bands + "</TfrxReportPage></TfrxReport>");
    const TPreparedReport prepared = BuildReport(reading.report, {}, QDateTime());
    const TReportPage& page = prepared.pages.first();
    QImage image(PageSizeInPixels(page, Scale).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page, QPointF(), Scale);
    return image;
}

QColor At(const QImage& image, double xMm, double yMm)
{
    return image.pixelColor(qRound(xMm * Scale), qRound(yMm * Scale));
}

TEST(Fr3RenderTest, FramesFillsAndLinesLandWhereTheFileSaysInPixels)
{
    // 37,7953 px = 10 mm; the memo spans 10..50 mm across and 10..20 mm down.
    const QImage image = Rendered(R"(<TfrxReportTitle Name="T" Height="226,77165">
  <TfrxMemoView Name="Cell" Left="37,7953" Top="37,7953" Width="151,1812" Height="37,7953" Frame.Typ="9" Frame.Width="4" Frame.Color="255" Color="65535" Text=""/>
  <TfrxLineView Name="Rule" Left="0" Top="151,1812" Width="377,953" Height="0" Frame.Width="4" Frame.Color="16711680"/>
</TfrxReportTitle>)");
    const QColor red(255, 0, 0);
    const QColor yellow(255, 255, 0);
    EXPECT_EQ(At(image, 30, 20), red) << "the bottom side (ftBottom)";
    EXPECT_EQ(At(image, 10, 15), red) << "the left side (ftLeft)";
    EXPECT_EQ(At(image, 30, 10.5), yellow) << "no top side: the fill shows";
    EXPECT_EQ(At(image, 49.5, 15), yellow) << "no right side";
    EXPECT_EQ(At(image, 30, 15), yellow);
    EXPECT_EQ(At(image, 60, 15), QColor(Qt::white));
    EXPECT_EQ(At(image, 50, 40), QColor(0, 0, 255)) << "the line, 151 px = 40 mm down";
    EXPECT_EQ(At(image, 50, 42), QColor(Qt::white));
}

} // namespace
