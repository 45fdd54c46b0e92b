#include "ReportTemplateXml.h"

#include "ReportError.h"
#include "ReportTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A template whose page holds `page`, the rest left at the defaults.
QByteArray WithPage(const char* page)
{
    return QByteArray("<Report>\n<Page>\n") + page + "\n</Page>\n</Report>\n";
}

// A page whose band holds a picture of these bytes, in base64.
QByteArray WithPicture(const QByteArray& bytes)
{
    return WithPage(
        QByteArray(R"(<Band Height="5"><Picture Left="0" Top="0" Width="1" Height="1">)" +
                   bytes.toBase64() + "</Picture></Band>")
            .constData());
}

QString ReadError(const QByteArray& xml)
{
    try {
        ReadReportTemplate(xml);
    } catch (const ReportError& error) {
        return error.Message();
    }
    return QStringLiteral("(accepted)");
}

TEST(ReportTemplateXmlTest, ReadsEveryPartOfATemplate)
{
    const TReportTemplate report = ReadReportTemplate(R"(<?xml version="1.0" encoding="utf-8"?>
<Report Name="Daily" DateFormat="yyyy-MM-dd" TimeFormat="HH.mm">
  <Variable Name="Shop" Value="Цех 1"/>
  <Page Width="297" Height="210" LeftMargin="5" TopMargin="6" RightMargin="7" BottomMargin="8">
    <PageFooter Height="9"><Text Left="0" Top="0" Width="50" Height="5">[Page]</Text></PageFooter>
    <PageHeader Height="12"/>
    <Band Height="20">
      <Text Left="1" Top="2" Width="30" Height="4" Font="DejaVu Serif" Size="12" Bold="true"
            Italic="1" Align="Right" VAlign="Bottom" Frame="true" Color="#102030" Fill="yellow"> Title
line two </Text>
      <Line X1="0" Y1="19" X2="180" Y2="19.5" Thickness="0.5" Color="#ff0000"/>
    </Band>
    <Data Height="6" Source="Rows" Columns="Unit;Value">
      <Header Height="7"><Text Left="0" Top="0" Width="20" Height="7">Unit</Text></Header>
      <Text Left="0" Top="0" Width="20" Height="6">[Unit]</Text>
    </Data>
  </Page>
</Report>
)");
    EXPECT_EQ(report.name, "Daily");
    EXPECT_EQ(report.dateFormat, "yyyy-MM-dd");
    EXPECT_EQ(report.timeFormat, "HH.mm");
    EXPECT_EQ(report.variables.Find(u"shop"), QStringLiteral("Цех 1"));
    ASSERT_EQ(report.pages.size(), 1);
    EXPECT_EQ(report.pages[0].size, QSizeF(297, 210));
    EXPECT_EQ(report.pages[0].margins, QMarginsF(5, 6, 7, 8));
    ASSERT_TRUE(report.pages[0].pageHeader && report.pages[0].pageFooter);
    EXPECT_EQ(report.pages[0].pageHeader->height, 12);
    EXPECT_TRUE(report.pages[0].pageHeader->objects.isEmpty());
    EXPECT_EQ(report.pages[0].pageFooter->objects.size(), 1);
    ASSERT_EQ(report.pages[0].body.size(), 2);

    const auto& title = std::get<TReportBand>(report.pages[0].body[0]);
    EXPECT_EQ(title.height, 20);
    TTextObject text = Text(1, 2, 30, 4, QStringLiteral(" Title\nline two "));
    text.fontFamily = QStringLiteral("DejaVu Serif");
    text.fontSize = 12;
    text.bold = text.italic = true;
    text.frame = AllEdges;
    text.alignment = Qt::AlignRight | Qt::AlignBottom;
    text.color = QColor(0x10, 0x20, 0x30);
    text.fill = QColor(Qt::yellow);
    TLineObject line = Line(0, 19, 180, 19.5);
    line.thickness = 0.5;
    line.color = Qt::red;
    EXPECT_EQ(title.objects, (QList<TTemplateObject>{text, line}));

    const auto& data = std::get<TDataBand>(report.pages[0].body[1]);
    EXPECT_EQ(data.source, "Rows");
    EXPECT_EQ(data.columns, (QStringList{"Unit", "Value"}));
    ASSERT_TRUE(data.header);
    EXPECT_EQ(data.header->height, 7);
    EXPECT_EQ(data.row.height, 6);
    EXPECT_EQ(data.row.objects.size(), 1);
}

TEST(ReportTemplateXmlTest, LeavesOutAttributesAtTheirDefaults)
{
    const TReportTemplate report = ReadReportTemplate(
        WithPage(R"(<Band Height="5"><Text Left="0" Top="0" Width="1" Height="1"/></Band>)"));
    ASSERT_EQ(report.pages.size(), 1);
    EXPECT_EQ(report.pages[0].size, QSizeF(210, 297));
    EXPECT_EQ(report.pages[0].margins, QMarginsF(10, 10, 10, 10));
    EXPECT_EQ(std::get<TReportBand>(report.pages[0].body[0]).objects.first(),
              TTemplateObject(Text(0, 0, 1, 1, QString())));
}

TEST(ReportTemplateXmlTest, ReadsPagesInOrder)
{
    const TReportTemplate report = ReadReportTemplate(R"(<Report>
  <Page Width="297" Height="210"><Band Height="5"/></Page>
  <Page TopMargin="20"><PageHeader Height="8"/><Band Height="6"/><Band Height="7"/></Page>
</Report>)");
    ASSERT_EQ(report.pages.size(), 2);
    EXPECT_EQ(report.pages[0].size, QSizeF(297, 210));
    EXPECT_FALSE(report.pages[0].pageHeader);
    EXPECT_EQ(report.pages[0].body.size(), 1);
    EXPECT_EQ(report.pages[1].size, QSizeF(210, 297));
    EXPECT_EQ(report.pages[1].margins, QMarginsF(10, 20, 10, 10));
    EXPECT_TRUE(report.pages[1].pageHeader);
    EXPECT_EQ(report.pages[1].body.size(), 2);
}

TEST(ReportTemplateXmlTest, ReadsBandOptions)
{
    const TReportTemplate report = ReadReportTemplate(WithPage(R"(
<PageHeader Height="8" PrintOnFirstPage="false"/>
<PageFooter Height="9" PrintOnLastPage="false"><Child Height="3"/></PageFooter>
<ColumnHeader Height="4"/>
<ColumnFooter Height="5"/>
<Band Height="10" StartNewPage="true">
  <Text Left="0" Top="0" Width="20" Height="5">fixed</Text>
  <Text Left="0" Top="5" Width="20" Height="5" Stretch="true">grows</Text>
  <Text Left="20" Top="0" Width="20" Height="10" Stretch="Band">cell</Text>
  <Child Height="6"><Text Left="0" Top="0" Width="20" Height="6" Stretch="true">more</Text></Child>
  <Child Height="7"/>
</Band>
<Data Height="5" RowCount="3" KeepTogether="true" StartNewPage="1">
  <Group Field="a" KeepTogether="true"><Header Height="5" StartNewPage="true"/></Group>
  <Data Height="4" RowCount="2"/>
</Data>)"));
    ASSERT_EQ(report.pages.size(), 1);
    const TTemplatePage& page = report.pages[0];
    EXPECT_FALSE(page.pageHeaderOn.first);
    EXPECT_TRUE(page.pageHeaderOn.last);
    EXPECT_TRUE(page.pageFooterOn.first);
    EXPECT_FALSE(page.pageFooterOn.last);
    ASSERT_TRUE(page.pageFooter && page.columnHeader && page.columnFooter);
    EXPECT_EQ(page.pageFooter->HeightWithChildren(), 12);
    EXPECT_EQ(page.columnHeader->height, 4);
    EXPECT_EQ(page.columnFooter->height, 5);

    const auto& band = std::get<TReportBand>(page.body[0]);
    EXPECT_TRUE(band.startNewPage);
    EXPECT_EQ(band.stretch,
              (std::map<qsizetype, TStretch>{{1, TStretch::ToText}, {2, TStretch::ToBand}}));
    ASSERT_EQ(band.children.size(), 2);
    EXPECT_EQ(band.children[0].height, 6);
    EXPECT_EQ(band.children[0].stretch, (std::map<qsizetype, TStretch>{{0, TStretch::ToText}}));
    EXPECT_EQ(band.children[1].height, 7);
    EXPECT_EQ(band.HeightWithChildren(), 23);

    const auto& data = std::get<TDataBand>(page.body[1]);
    EXPECT_EQ(data.rowCount, 3);
    EXPECT_TRUE(data.keepTogether);
    EXPECT_TRUE(data.row.startNewPage);
    ASSERT_EQ(data.groups.size(), 1);
    EXPECT_TRUE(data.groups[0].keepTogether);
    EXPECT_TRUE(data.groups[0].header->startNewPage);
    ASSERT_EQ(data.details.size(), 1);
    EXPECT_EQ(data.details[0].rowCount, 2);
}

TEST(ReportTemplateXmlTest, ReadsConditionsAsExpressionsAndHideZeros)
{
    const TReportTemplate report = ReadReportTemplate(WithPage(
        R"x(<Band Height="5"><Text Left="0" Top="0" Width="1" Height="1" HideZeros="true">[x]</Text>
           <Text Left="0" Top="0" Width="1" Height="1" HideZeros="true"
                 Condition="IIF(Fact &lt; Plan, 1, 0) = 1 or not (State = 'ok')" ConditionBold="1"/>
           </Band>)x"));
    const auto& objects = std::get<TReportBand>(report.pages[0].body[0]).objects;
    ASSERT_EQ(objects.size(), 2);
    EXPECT_TRUE(std::get<TTextObject>(objects[0]).hideZeros);
    const auto& conditional = std::get<TConditionalText>(objects[1]);
    EXPECT_EQ(conditional.condition.Text(), "IIF(Fact < Plan, 1, 0) = 1 or not (State = 'ok')");
    EXPECT_TRUE(conditional.text.hideZeros);
}

struct Fault {
    const char* name;
    QByteArray xml;
    const char* message;
};

class TemplateFaultTest : public testing::TestWithParam<Fault> {};

TEST_P(TemplateFaultTest, IsRefusedWithAReason)
{
    EXPECT_TRUE(ReadError(GetParam().xml).contains(QString::fromUtf8(GetParam().message)))
        << ReadError(GetParam().xml);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TemplateFaultTest,
    testing::Values(
        Fault{"Empty", "", "Premature end of document"},
        Fault{"NotXml", "<Report><Page></Report>", "line 1"},
        Fault{"OtherRoot", "<Template/>", "\"Template\" is not a report template"},
        Fault{"NoPage", "<Report/>", "has no page"},
        Fault{"UnknownVariableType",
              "<Report><Variable Name=\"Day\" Type=\"date\"/><Page/></Report>",
              "\"date\" is no variable type (Text, Date, DateTime, Number)"},
        Fault{"DataSetAfterPage",
              "<Report><Page/><DataSet Name=\"a\" Connection=\"b\">SELECT 1</DataSet></Report>",
              "\"DataSet\" is out of place"},
        Fault{
            "NoRoomOnSecondPage",
            "<Report><Page/>\n<Page Height=\"30\" TopMargin=\"15\" BottomMargin=\"15\"/></Report>",
            "line 2, column 52: the margins, page and column headers and footers leave no room"},
        Fault{"UnknownBand", WithPage("<Table/>"),
              "line 3, column 8: a page cannot hold \"Table\""},
        Fault{"MisspeltAttribute",
              WithPage(R"(<Band Height="5"><Text Left="0" Top="0" Width="1" Heigth="1"/></Band>)"),
              "\"Text\" has no attribute \"Heigth\""},
        Fault{"MissingAttribute",
              WithPage(R"(<Band Height="5"><Line X1="0" Y1="0" X2="1"/></Band>)"),
              "\"Line\" needs the attribute \"Y2\""},
        Fault{"BandWithoutHeight", WithPage("<Band/>"), "\"Band\" needs the attribute \"Height\""},
        Fault{"NotANumber", WithPage(R"(<Band Height="five"/>)"), "\"five\" is not a number"},
        Fault{"CommaDecimal", WithPage(R"(<Band Height="5,5"/>)"), "\"5,5\" is not a number"},
        Fault{"Negative", WithPage(R"(<Band Height="-1"/>)"), "\"Height\" cannot be below zero"},
        Fault{"Huge", WithPage(R"(<Band Height="1e9"/>)"), "is not a number"},
        Fault{
            "BadFlag",
            WithPage(
                R"(<Band Height="5"><Text Left="0" Top="0" Width="1" Height="1" Bold="yes"/></Band>)"),
            "\"Bold\" must be true or false"},
        Fault{
            "BadAlignment",
            WithPage(
                R"(<Band Height="5"><Text Left="0" Top="0" Width="1" Height="1" Align="middle"/></Band>)"),
            "\"middle\" is not a choice for \"Align\""},
        Fault{
            "BadColour",
            WithPage(
                R"(<Band Height="5"><Text Left="0" Top="0" Width="1" Height="1" Color="ink"/></Band>)"),
            "\"ink\" is not a colour"},
        Fault{
            "ZeroFontSize",
            WithPage(
                R"(<Band Height="5"><Text Left="0" Top="0" Width="1" Height="1" Size="0"/></Band>)"),
            "font size must be above zero"},
        Fault{
            "ElementInText",
            WithPage(
                R"(<Band Height="5"><Text Left="0" Top="0" Width="1" Height="1">a<b/></Text></Band>)"),
            "line 3"},
        Fault{"TextInLine",
              WithPage(R"(<Band Height="5"><Line X1="0" Y1="0" X2="1" Y2="1">x</Line></Band>)"),
              "\"Line\" cannot hold text"},
        Fault{"DataWithoutSource", WithPage(R"(<Data Height="5"/>)"),
              "a data band needs one of \"Source\", \"DataSet\" or \"RowCount\""},
        Fault{"SourceAndRowCount", WithPage(R"(<Data Height="5" Source="R" RowCount="2"/>)"),
              "a data band needs one of"},
        Fault{"FractionalRowCount", WithPage(R"(<Data Height="5" RowCount="2.5"/>)"),
              "\"RowCount\" must be a whole number from 1 to 100000"},
        Fault{"ZeroRowCount", WithPage(R"(<Data Height="5" RowCount="0"/>)"),
              "\"RowCount\" must be a whole number"},
        Fault{"CountedRowsWithColumns", WithPage(R"(<Data Height="5" RowCount="2" Columns="a"/>)"),
              "rows counted by \"RowCount\" have no columns"},
        Fault{"ChildInChild",
              WithPage(R"(<Band Height="5"><Child Height="5"><Child Height="5"/></Child></Band>)"),
              "\"Child\" cannot hold \"Child\""},
        Fault{
            "StretchWord",
            WithPage(
                R"(<Band Height="5"><Text Left="0" Top="0" Width="1" Height="1" Stretch="yes"/></Band>)"),
            "\"Stretch\" must be true, false or Band"},
        Fault{
            "StretchInPageFooter",
            WithPage(
                R"(<PageFooter Height="5"><Text Left="0" Top="0" Width="1" Height="1" Stretch="true"/></PageFooter>)"),
            "texts of \"PageFooter\" cannot stretch"},
        Fault{
            "StretchInAChildOfTheColumnHeader",
            WithPage(
                R"(<ColumnHeader Height="5"><Child Height="5"><Text Left="0" Top="0" Width="1" Height="1" Stretch="Band"/></Child></ColumnHeader>)"),
            "texts of \"ColumnHeader\" cannot stretch"},
        Fault{"StartNewPageOnPageHeader",
              WithPage(R"(<PageHeader Height="5" StartNewPage="true"/>)"),
              "\"PageHeader\" has no attribute \"StartNewPage\""},
        Fault{"TwoColumnHeaders",
              WithPage(R"(<ColumnHeader Height="5"/><ColumnHeader Height="5"/>)"),
              "a page has one \"ColumnHeader\" at most"},
        Fault{"TwoDataHeaders",
              WithPage(
                  R"(<Data Height="5" Source="R"><Header Height="1"/><Header Height="1"/></Data>)"),
              "a data band has one \"Header\" at most"},
        Fault{"DetailWithoutDataSet",
              "<Report><DataSet Name=\"D\" Connection=\"c\">SELECT 1</DataSet><Page><Data "
              "Height=\"5\" DataSet=\"D\"><Data Height=\"5\" Source=\"R\"/></Data></Page>"
              "</Report>",
              "a detail band needs either \"DataSet\" or \"RowCount\""},
        Fault{"UnknownDataSet", WithPage(R"(<Data Height="5" DataSet="Nothing"/>)"),
              "there is no data set \"Nothing\""},
        Fault{"DataSetAfterThePage",
              "<Report><Page/><DataSet Name=\"D\" Connection=\"c\">SELECT 1</DataSet></Report>",
              "\"DataSet\" is out of place"},
        Fault{"DataSetWithoutQuery",
              "<Report><DataSet Name=\"D\" Connection=\"c\"> </DataSet><Page/></Report>",
              "the data set \"D\" has no query"},
        Fault{"DetailsTooDeep",
              QByteArray("<Report><DataSet Name=\"D\" Connection=\"c\">SELECT 1</DataSet><Page>") +
                  QByteArray("<Data Height=\"1\" DataSet=\"D\">").repeated(10) +
                  QByteArray("</Data>").repeated(10) + "</Page></Report>",
              "details nest 8 deep at most"},
        Fault{
            "BadCondition",
            WithPage(
                R"(<Band Height="5"><Text Left="0" Top="0" Width="1" Height="1" Condition="Fact ~ 3"/></Band>)"),
            "is no condition like"},
        Fault{
            "ConditionWithAnUnknownFunction",
            WithPage(
                R"(<Band Height="5"><Text Left="0" Top="0" Width="1" Height="1" Condition="Round(Fact) > 3"/></Band>)"),
            "\"Round(Fact) > 3\" is no condition like \"Fact < Plan\" or \"Fact >= 100\": there is "
            "no function \"Round\""},
        Fault{"ConditionNestedTooDeep",
              WithPage(
                  (R"(<Band Height="5"><Text Left="0" Top="0" Width="1" Height="1" Condition=")" +
                   QByteArray("(").repeated(100000) + "1" + QByteArray(")").repeated(100000) +
                   R"("/></Band>)")
                      .constData()),
              "nests more than 64 deep"},
        Fault{
            "StyleWithoutCondition",
            WithPage(
                R"(<Band Height="5"><Text Left="0" Top="0" Width="1" Height="1" ConditionFill="red"/></Band>)"),
            "needs the attribute \"Condition\""},
        Fault{
            "ChartWithoutSeries",
            WithPage(
                R"(<Band Height="5"><Chart Left="0" Top="0" Width="1" Height="1" Category="x"/></Band>)"),
            "a chart needs at least one \"Series\""},
        Fault{"GroupWithoutField",
              WithPage(R"(<Data Height="5" Source="R"><Group><Header Height="1"/></Group></Data>)"),
              "\"Group\" needs the attribute \"Field\""},
        Fault{"HeaderOutsideData", WithPage(R"(<Band Height="5"><Header Height="1"/></Band>)"),
              "\"Band\" cannot hold \"Header\""},
        Fault{"TwoPageHeaders", WithPage(R"(<PageHeader Height="1"/><PageHeader Height="1"/>)"),
              "one \"PageHeader\" at most"},
        Fault{"NoRoomLeftByColumnBands",
              "<Report><Page Height=\"50\"><ColumnHeader Height=\"15\"><Child Height=\"10\"/>"
              "</ColumnHeader><ColumnFooter Height=\"5\"/></Page></Report>",
              "leave no room"},
        Fault{"NoRoomLeft",
              "<Report><Page Height=\"50\"><PageHeader Height=\"15\"/><PageFooter "
              "Height=\"15\"/></Page></Report>",
              "leave no room"},
        Fault{"NoWidthLeft", "<Report><Page Width=\"20\"/></Report>", "leave no room"},
        Fault{
            "FrameSide",
            WithPage(
                R"(<Band Height="5"><Text Left="0" Top="0" Width="1" Height="1" Frame="Left,Middle"/></Band>)"),
            "\"Middle\" is not a side of a frame"},
        Fault{
            "OddRotation",
            WithPage(
                R"(<Band Height="5"><Text Left="0" Top="0" Width="1" Height="1" Rotation="45"/></Band>)"),
            "turns by 0, 90, 180 or 270 degrees, not 45"},
        Fault{
            "RotationInWords",
            WithPage(
                R"(<Band Height="5"><Text Left="0" Top="0" Width="1" Height="1" Rotation="right"/></Band>)"),
            "turns by 0, 90, 180 or 270 degrees, not right"},
        Fault{
            "UnknownShape",
            WithPage(
                R"(<Band Height="5"><Shape Left="0" Top="0" Width="1" Height="1" Type="Star"/></Band>)"),
            "\"Star\" is not a shape"},
        Fault{
            "TextInShape",
            WithPage(
                R"(<Band Height="5"><Shape Left="0" Top="0" Width="1" Height="1">x</Shape></Band>)"),
            "\"Shape\" cannot hold text"},
        Fault{
            "SameAsInAPreparedReport",
            WithPage(
                R"(<Band Height="5"><Picture Left="0" Top="0" Width="1" Height="1" Same="1"/></Band>)"),
            "\"Picture\" has no attribute \"Same\""},
        Fault{
            "PictureNotBase64",
            WithPage(
                R"(<Band Height="5"><Picture Left="0" Top="0" Width="1" Height="1">@@</Picture></Band>)"),
            "in base64"},
        Fault{"PictureOfText", WithPicture("just text"),
              "line 3, column 64: the picture is no PNG"},
        Fault{"BrokenPicture", WithPicture(QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(50, 'x')),
              "line 3, column 64: the PNG picture cannot be read"},
        Fault{"HugePicture", WithPicture(BmpClaiming(10000, 5000)),
              "line 3, column 64: the picture has 10000 × 5000 pixels"}),
    [](const testing::TestParamInfo<Fault>& test) { return test.param.name; });

TEST(ReportTemplateXmlTest, ReadsShapesAndPictures)
{
    const QByteArray png = ImageFile(RedGreenImage(8), "PNG");
    QByteArray base64 = png.toBase64();
    base64.insert(10, "\n    "); // wrapped lines
    const TReportTemplate report = ReadReportTemplate(WithPage(QByteArray(R"(<Band Height="50">
  <Shape Left="1" Top="2" Width="30" Height="20" Type="Triangle" Thickness="0.5" Color="red" Fill="#00ff00"/>
  <Shape Left="1" Top="2" Width="30" Height="20"/>
  <Picture Left="5" Top="6" Width="40" Height="30" Stretch="false" KeepAspectRatio="false" Center="true">
    )" + base64 + R"(
  </Picture>
  <Text Left="0" Top="0" Width="1" Height="1" Frame="bottom, Left" FrameWidth="0.5" FrameColor="blue"
        Rotation="270" WordWrap="false" Underline="true" StrikeOut="1"/>
  <Picture Left="0" Top="0" Width="1" Height="1"> </Picture>
</Band>)")
                                                                   .constData()));
    const auto& objects = std::get<TReportBand>(report.pages.first().body.first()).objects;
    ASSERT_EQ(objects.size(), 5);
    TShapeObject triangle;
    triangle.bounds = QRectF(1, 2, 30, 20);
    triangle.kind = TShapeKind::Triangle;
    triangle.thickness = 0.5;
    triangle.color = Qt::red;
    triangle.fill = Qt::green;
    EXPECT_EQ(objects[0], TTemplateObject(triangle));
    TShapeObject rectangle;
    rectangle.bounds = QRectF(1, 2, 30, 20);
    EXPECT_EQ(objects[1], TTemplateObject(rectangle));
    TPictureObject picture = Picture(QRectF(5, 6, 40, 30), RedGreenImage(8));
    picture.stretch = picture.keepAspectRatio = false;
    picture.center = true;
    EXPECT_EQ(objects[2], TTemplateObject(picture));
    EXPECT_EQ(std::get<TPictureObject>(objects[2]).picture.Image().size(), QSize(8, 4));
    TTextObject text = Text(0, 0, 1, 1, QString());
    text.frame = Qt::LeftEdge | Qt::BottomEdge;
    text.frameWidth = 0.5;
    text.frameColor = Qt::blue;
    text.rotation = 270;
    text.wordWrap = false;
    text.underline = text.strikeOut = true;
    EXPECT_EQ(objects[3], TTemplateObject(text));
    TPictureObject empty;
    empty.bounds = QRectF(0, 0, 1, 1);
    EXPECT_EQ(objects[4], TTemplateObject(empty)) << "a frame for a picture that never came";
}

TEST(ReportTemplateXmlTest, FileErrorsNameTheFileAndTheNameDefaultsToIt)
{
    QTemporaryDir folder;
    const QString good = folder.filePath(QStringLiteral("shift summary.fr3"));
    WriteFile(good, WithPage(R"(<Band Height="5"/>)"));
    EXPECT_EQ(LoadReportTemplate(good).name, "shift summary");

    const QString bad = folder.filePath(QStringLiteral("bad.fr3"));
    WriteFile(bad, "<Report>");
    try {
        LoadReportTemplate(bad);
        FAIL() << "accepted";
    } catch (const ReportError& error) {
        EXPECT_TRUE(error.Message().startsWith(bad + QStringLiteral(": line 1")))
            << error.Message();
    }

    const QString missing = folder.filePath(QStringLiteral("missing.fr3"));
    try {
        LoadReportTemplate(missing);
        FAIL() << "accepted";
    } catch (const ReportError& error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("cannot open %1: No such file or directory").arg(missing));
    }
}

} // namespace
