#include "ReportTemplateXmlWriter.h"

#include "ReportTemplateXml.h"
#include "ReportTestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

TReportTemplate ReadBack(const TReportTemplate& report)
{
    return ReadReportTemplate(WriteReportTemplateXml(report));
}

TEST(ReportTemplateXmlWriterTest, EveryExampleReadsBackTheSame)
{
    const QDir examples(QStringLiteral(TASKVANE_EXAMPLES_DIR));
    const QStringList files = examples.entryList({QStringLiteral("*.fr3")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const TReportTemplate report = LoadReportTemplate(examples.filePath(file));
        EXPECT_EQ(ReadBack(report), report);
    }
}

TEST(ReportTemplateXmlWriterTest, KeepsWhatTheDefaultsWouldLose)
{
    const TReportTemplate report = ReadReportTemplate(R"(<Report Name="R &amp; D" Locale="de_DE"
        DateFormat="yyyy-MM-dd" TimeFormat="HH.mm">
  <Variable Name="Shop" Value="Цех &quot;1&quot;"/>
  <Variable Name="day" Value="" Type="Date"/>
  <Variable Name="From" Value="13.12.2026 08:00" Type="DateTime"/>
  <Variable Name="Limit" Value="1 234,5" Type="Number"/>
  <Variable Name="Note" Value="x" Type="Text"/>
  <DataSet Name="Units" Connection="plant">SELECT id, name FROM units WHERE id &lt; :Limit</DataSet>
  <DataSet Name="Hours" Connection="plant">SELECT fact, plan FROM counters WHERE unit_id = :id</DataSet>
  <Page Width="297" Height="210" LeftMargin="0" TopMargin="6.25" RightMargin="7" BottomMargin="8">
    <PageHeader Height="12"><Text Left="0" Top="0" Width="50" Height="5">[Page]&#13;of [TotalPages]</Text></PageHeader>
    <Band Height="20">
      <Text Left="-1.5" Top="2" Width="30" Height="4" Font="DejaVu Serif" Size="12.5" Bold="true"
            Italic="true" Align="Justify" VAlign="Bottom" Frame="true" Color="#80102030" Fill="yellow">  two
  lines  </Text>
      <Line X1="0" Y1="19" X2="180" Y2="19.5" Thickness="0" Color="#ff0000"/>
      <Chart Left="0" Top="0" Width="100" Height="40" Type="Line" DataSet="Hours" Category="plan"
             CategoryFormat="HH" Title="[Shop]" XTitle="x" YTitle="y" Legend="false">
        <Series Field="fact" Title="Fact" Color="#3366cc" Type="Bar"/>
        <Series Field="plan"/>
      </Chart>
    </Band>
    <Data Height="6" DataSet="Units">
      <Header Height="7"/>
      <Group Field="name" RepeatHeader="true">
        <Header Height="8"><Text Left="0" Top="0" Width="50" Height="5">[name]</Text></Header>
      </Group>
      <Group Field="id"><Footer Height="3"/></Group>
      <Text Left="0" Top="0" Width="20" Height="5" Condition="name = 'it''s &lt;x&gt;'" ConditionBold="false">[name]</Text>
      <Text Left="20" Top="0" Width="20" Height="5" Condition="id &gt;= 10" ConditionFill="#ffd6d6"
            ConditionColor="#c00000" ConditionBold="true">[id]</Text>
      <Text Left="40" Top="0" Width="20" Height="5" Condition="id &lt;&gt; Limit">[id]</Text>
      <Text Left="60" Top="0" Width="20" Height="5" HideZeros="true"
            Condition="IIF(id mod 2 = 0, 'even', &quot;odd name&quot;) = 'even' and not SUM(id) &gt; 3">[id * 2:0.00] [Copy(name, 1, 2)]</Text>
      <Text Left="80" Top="0" Width="20" Height="5" HideZeros="1">[SUM(id)]</Text>
      <Data Height="5" DataSet="Hours"><Text Left="0" Top="0" Width="20" Height="5">[fact]</Text></Data>
      <Footer Height="4"/>
    </Data>
    <Data Height="5" Source="Rows" Columns="A;B;;C"/>
    <Data Height="5" Source="Bare"/>
    <PageFooter Height="9"/>
  </Page>
</Report>)");
    const QByteArray written = WriteReportTemplateXml(report);
    EXPECT_EQ(ReadReportTemplate(written), report) << written.toStdString();
    // Spelling and order of the variables are kept, not only their values.
    const TReportTemplate again = ReadReportTemplate(written);
    ASSERT_EQ(again.variables.Entries().size(), 5);
    EXPECT_EQ(again.variables.Entries()[0].name, QStringLiteral("Shop"));
    EXPECT_EQ(again.variables.Entries()[1].name, QStringLiteral("day"));
    const TVariableType types[] = {TVariableType::Text, TVariableType::Date,
                                   TVariableType::DateTime, TVariableType::Number,
                                   TVariableType::Text};
    for (qsizetype i = 0; i < 5; ++i)
        EXPECT_EQ(again.variables.Entries()[i].type, types[i]) << i;
    EXPECT_FALSE(written.contains("Type=\"Text\"")) << "the default is not written";
}

TEST(ReportTemplateXmlWriterTest, KeepsFramesTurnsShapesAndPictures)
{
    TTextObject text = Text(1, 2, 30, 40, QStringLiteral("[Shop]"));
    text.frame = Qt::LeftEdge | Qt::BottomEdge;
    text.frameWidth = 1.5;
    text.frameColor = QColor(0x10, 0x20, 0x30, 0x40);
    text.rotation = 180;
    text.wordWrap = false;
    text.underline = text.strikeOut = true;
    TConditionalText conditional{text, ParseCondition(u"Shop = '1'"), Qt::red, {}, {}};
    conditional.text.frame = AllEdges;
    TShapeObject shape;
    shape.bounds = QRectF(0, 0, 10, 20);
    shape.kind = TShapeKind::Diamond;
    shape.thickness = 0;
    shape.fill = Qt::yellow;
    TPictureObject picture = Picture(QRectF(3, 4, 5, 6), RedGreenImage(10));
    picture.keepAspectRatio = false;
    TPictureObject bmp;
    bmp.bounds = QRectF(3, 4, 5, 6);
    bmp.picture = TPicture::Decode(ImageFile(RedGreenImage(10), "BMP"));
    bmp.stretch = false;
    TReportTemplate report;
    report.pages << TTemplatePage{};
    report.pages[0].pageHeader = TReportBand{12, {picture}};
    report.pages[0].body.append(TReportBand{50, {text, conditional, shape, bmp}});
    const QByteArray written = WriteReportTemplateXml(report);
    EXPECT_EQ(ReadReportTemplate(written), report) << written.toStdString();
}

TEST(ReportTemplateXmlWriterTest, KeepsPagesAndHowTheirBandsPrint)
{
    const TReportTemplate report = ReadReportTemplate(R"(<Report>
  <Page Width="297" Height="210">
    <PageHeader Height="8" PrintOnFirstPage="false"><Child Height="2"/></PageHeader>
    <ColumnHeader Height="4"><Text Left="0" Top="0" Width="20" Height="4">[COUNT()]</Text></ColumnHeader>
    <Band Height="10" StartNewPage="true">
      <Line X1="0" Y1="0" X2="10" Y2="0"/>
      <Text Left="0" Top="1" Width="20" Height="5" Stretch="true">grows</Text>
      <Text Left="20" Top="1" Width="20" Height="5" Stretch="Band" Condition="a = 1"
            ConditionBold="true">cell</Text>
      <Child Height="6">
        <Text Left="0" Top="0" Width="20" Height="6" Stretch="true">more</Text>
      </Child>
      <Child Height="7"/>
    </Band>
    <Data Height="5" Source="Rows" Columns="a" KeepTogether="true" StartNewPage="true">
      <Group Field="a" KeepTogether="true" RepeatHeader="true">
        <Header Height="5" StartNewPage="true"><Child Height="1"/></Header>
        <Footer Height="5" StartNewPage="true"/>
      </Group>
      <Text Left="0" Top="0" Width="20" Height="5" Stretch="true">[a]</Text>
      <Child Height="3"/>
      <Data Height="4" RowCount="2"/>
      <Footer Height="5" StartNewPage="true"/>
    </Data>
    <Data Height="5" RowCount="100000"/>
    <ColumnFooter Height="4"/>
    <PageFooter Height="9" PrintOnFirstPage="false" PrintOnLastPage="false"/>
  </Page>
  <Page><Band Height="5"/></Page>
  <Page TopMargin="0"><PageHeader Height="8" PrintOnLastPage="false"/></Page>
</Report>)");
    const QByteArray written = WriteReportTemplateXml(report);
    EXPECT_EQ(ReadReportTemplate(written), report) << written.toStdString();
}

TEST(ReportTemplateXmlWriterTest, TextsXmlCannotCarryAreReplacedNotWrittenBroken)
{
    TReportTemplate report;
    TTextObject text;
    text.bounds = QRectF(0, 0, 10, 5);
    text.text = QStringLiteral("a\u0001b");
    report.pages.append(TTemplatePage());
    report.pages[0].body.append(TReportBand{10, {text}});
    const TReportTemplate again = ReadBack(report);
    const auto& band = std::get<TReportBand>(again.pages.first().body.first());
    EXPECT_EQ(std::get<TTextObject>(band.objects.first()).text, QStringLiteral("a\uFFFDb"));
}

} // namespace
