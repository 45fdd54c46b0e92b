#include "PreparedReportXml.h"

#include "ReportError.h"
#include "ReportTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A chart of a data set without rows.
TChartObject EmptyChart()
{
    TChartObject chart;
    chart.bounds = QRectF(0, 20, 100, 50);
    chart.series = {TChartSeries{QStringLiteral("s"), Qt::black, TChartKind::Line, {}}};
    return chart;
}

// Every attribute away from its default and texts that XML treats specially.
TPreparedReport Sample()
{
    TTextObject styled = Text(1.25, 2.5, 30.125, 4, QStringLiteral("  leading and trailing  "));
    styled.fontFamily = QStringLiteral("DejaVu Serif");
    styled.fontSize = 7.5;
    styled.bold = styled.italic = true;
    styled.frame = AllEdges;
    styled.alignment = Qt::AlignJustify | Qt::AlignVCenter;
    styled.color = QColor(0x12, 0x34, 0x56);
    styled.fill = QColor(0xff, 0xee, 0xdd, 0x80);
    TTextObject turned = Text(40, 2.5, 10, 30, QStringLiteral("Вверх"));
    turned.underline = turned.strikeOut = true;
    turned.wordWrap = false;
    turned.rotation = 90;
    turned.frame = Qt::TopEdge | Qt::RightEdge;
    turned.frameWidth = 0.75;
    turned.frameColor = Qt::darkGreen;
    QList<TReportObject> shapes;
    for (const TShapeKind kind : {TShapeKind::Rectangle, TShapeKind::RoundedRectangle,
                                  TShapeKind::Ellipse, TShapeKind::Triangle, TShapeKind::Diamond}) {
        TShapeObject shape;
        shape.bounds = QRectF(static_cast<int>(kind) * 20, 120, 15, 10.5);
        shape.kind = kind;
        shape.thickness = kind == TShapeKind::Ellipse ? 0 : 0.4;
        shape.color = Qt::magenta;
        if (kind != TShapeKind::Diamond)
            shape.fill = QColor(0x20, 0x40, 0x60, 0x90);
        shapes << shape;
    }
    TPictureObject picture = Picture(QRectF(10, 140, 50, 25), RedGreenImage(200));
    picture.stretch = picture.keepAspectRatio = false;
    picture.center = true;
    TPictureObject jpeg;
    jpeg.bounds = QRectF(70, 140, 50, 25);
    jpeg.picture = TPicture::Decode(ImageFile(RedGreenImage(60), "JPEG"));
    TLineObject line = Line(0, 0.1, 190.3, 277.7);
    line.thickness = 0.35;
    line.color = Qt::blue;
    TChartObject chart;
    chart.bounds = QRectF(5, 50, 120.5, 60);
    chart.title = QStringLiteral("Выпуск <т>");
    chart.xTitle = QStringLiteral("Час");
    chart.yTitle = QStringLiteral("т");
    chart.legend = false;
    chart.categories = {QStringLiteral("a;b"), QString(), QStringLiteral("c")};
    chart.series = {
        TChartSeries{
            QStringLiteral("Факт"), QColor(1, 2, 3), TChartKind::Bar, {1.5, std::nullopt, -0.25}},
        TChartSeries{QStringLiteral("План"), Qt::red, TChartKind::Line, {1e9, 2, 3}}};
    QList<TReportObject> objects{
        styled, line,
        chart,  Text(0, 10, 50, 5, QStringLiteral("Строка 1\nСтрока 2\r\n\tтаб <b>&amp;</b>")),
        turned, picture,
        jpeg};
    return TPreparedReport{QStringLiteral("Отчёт \"A&B\" <1>"),
                           {Page(objects + shapes),
                            Page({Text(0, 0, 10, 10, QString()), EmptyChart()}, QSizeF(297, 210))}};
}

QByteArray Written(const TPreparedReport& report)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WritePreparedReport(buffer, report);
    return buffer.data();
}

TEST(PreparedReportXmlTest, ReadsBackWhatItWrote)
{
    EXPECT_EQ(ReadPreparedReport(Written(Sample())), Sample());
}

TEST(PreparedReportXmlTest, StoresAPictureOnEveryPageOnce)
{
    const TPictureObject logo = Picture(QRectF(0, 0, 20, 10), RedGreenImage(64));
    TPictureObject other = Picture(QRectF(0, 20, 20, 10), RedGreenImage(32));
    other.center = true;
    TPictureObject none;
    none.bounds = QRectF(0, 40, 5, 5);
    TPreparedReport report{QStringLiteral("Logo"), {}};
    for (int page = 0; page < 3; ++page)
        report.pages << Page({logo, other, none});

    const QByteArray xml = Written(report);
    const TPreparedReport read = ReadPreparedReport(xml);
    EXPECT_EQ(read, report);
    EXPECT_EQ(xml.count(logo.picture.Bytes().toBase64().left(60)), 1) << xml.toStdString();
    EXPECT_EQ(xml.count("Same=\"1\""), 2);
    EXPECT_EQ(xml.count("Same=\"2\""), 2);
    const auto imageOf = [&](int page) {
        return std::get<TPictureObject>(read.pages[page].objects[0]).picture.Image().constBits();
    };
    EXPECT_EQ(imageOf(2), imageOf(0)) << "decoded once, shared by every page";
}

TEST(PreparedReportXmlTest, ReplacesCharactersXmlCannotHold)
{
    TPreparedReport report{QStringLiteral("a\x01"),
                           {Page({Text(0, 0, 1, 1, QStringLiteral("b\x02") + QChar(0xD800))})}};
    const TPreparedReport read = ReadPreparedReport(Written(report));
    EXPECT_EQ(read.name, QStringLiteral("a\uFFFD"));
    EXPECT_EQ(TextsOf(read.pages.first()), QStringList(QStringLiteral("b\uFFFD\uFFFD")));
}

struct Fault {
    const char* name;
    QByteArray xml;
    const char* message;
};

class PreparedReportFaultTest : public testing::TestWithParam<Fault> {};

TEST_P(PreparedReportFaultTest, IsRefused)
{
    try {
        ReadPreparedReport(GetParam().xml);
        FAIL() << "accepted";
    } catch (const ReportError& error) {
        EXPECT_TRUE(error.Message().contains(QString::fromUtf8(GetParam().message)))
            << error.Message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PreparedReportFaultTest,
    testing::Values(
        Fault{"Empty", "", "Premature end of document"},
        Fault{"Template", "<Report/>", "\"Report\" is not a prepared report"},
        Fault{"UnknownVersion", "<PreparedReport Version=\"2\"/>", "version \"2\" is not known"},
        Fault{"NoPages", "<PreparedReport Version=\"1\"/>", "has no pages"},
        Fault{"PageWithoutSize",
              "<PreparedReport Version=\"1\"><Page Width=\"10\"/></PreparedReport>",
              "needs the attribute \"Height\""},
        Fault{"Band", "<PreparedReport Version=\"1\"><Band Height=\"1\"/></PreparedReport>",
              "cannot hold \"Band\""},
        Fault{"SeriesShort",
              "<PreparedReport Version=\"1\"><Page Width=\"10\" Height=\"10\"><Chart Left=\"0\" "
              "Top=\"0\" Width=\"1\" Height=\"1\"><Category>a</Category><Category>b</Category>"
              "<Series Title=\"s\" "
              "Color=\"red\" Type=\"Bar\"></Series></Chart></Page></PreparedReport>",
              "a series needs one value per category"},
        Fault{"ChartType",
              "<PreparedReport Version=\"1\"><Page Width=\"10\" Height=\"10\"><Chart Left=\"0\" "
              "Top=\"0\" Width=\"1\" Height=\"1\"><Series Type=\"Pie\"/></Chart></Page>"
              "</PreparedReport>",
              "\"Pie\" is not a chart type"},
        Fault{"HugePicture",
              "<PreparedReport Version=\"1\"><Page Width=\"10\" Height=\"10\"><Picture Left=\"0\" "
              "Top=\"0\" Width=\"1\" Height=\"1\">" +
                  BmpClaiming(20000, 20000).toBase64() + "</Picture></Page></PreparedReport>",
              "line 1"},
        Fault{"SameBeforeTheFirst",
              "<PreparedReport Version=\"1\"><Page Width=\"10\" Height=\"10\"><Picture Left=\"0\" "
              "Top=\"0\" Width=\"1\" Height=\"1\" Same=\"1\"/></Page></PreparedReport>",
              "there is no picture 1 before this one"},
        Fault{"Truncated", "<PreparedReport Version=\"1\"><Page Width=\"10\" Height=\"10\">",
              "line 1"}),
    [](const testing::TestParamInfo<Fault>& test) { return test.param.name; });

TEST(PreparedReportXmlTest, FilesRoundTripAndErrorsNameTheFile)
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("taskvane.fp3"));
    SavePreparedReport(fileName, Sample());
    EXPECT_EQ(LoadPreparedReport(fileName), Sample());
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList("taskvane.fp3"))
        << "no temporary file is left behind";

    const QString inMissingFolder = folder.filePath(QStringLiteral("missing/taskvane.fp3"));
    EXPECT_THROW(SavePreparedReport(inMissingFolder, Sample()), ReportError);

    WriteFile(fileName, "<PreparedReport Version=\"1\">");
    try {
        LoadPreparedReport(fileName);
        FAIL() << "accepted";
    } catch (const ReportError& error) {
        EXPECT_TRUE(error.Message().startsWith(fileName + QStringLiteral(": line 1")))
            << error.Message();
    }
}

} // namespace
