#include "Fr3TemplateReader.h"

#include "QtPrinters.h"
#include "ReportError.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// A plant's daily report as the engine's designer writes it, with a decimal comma.
const char* const Daily = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="6.9" ReportOptions.Name="Daily" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;  MasterData1.Visible := True;&#13;&#10;end.">
  <Datasets>
    <item DataSet="Units" DataSetName="U"/>
    <item DataSet="Counters" DataSetName="C"/>
    <item DataSet="frxUserDataSet1" DataSetName="Extra"/>
  </Datasets>
  <Variables>
    <item Name=" Plant"/>
    <item Name="Shop" Value="'Цех ''1'''"/>
    <item Name="Limit" Value="100"/>
    <item Name="Day" Value="'13.12.2026'"/>
    <item Name="From" Value="'2026-12-13 08:00'"/>
    <item Name="Blank" Value="''"/>
    <item Name="Computed" Value="&#60;Shop&#62; + 'x'"/>
  </Variables>
  <TfrxDataPage Name="Data" Height="1000" Width="1000">
    <TfrxADODatabase Name="PlantDb" ConnectionString="Provider=SQLOLEDB"/>
    <TfrxADOQuery Name="Units" UserName="U" Database="PlantDb" SQL.Text="SELECT id, name FROM units ORDER BY id"/>
    <TfrxADOQuery Name="Counters" UserName="C" Database="PlantDb" SQL.Text="SELECT * FROM counters WHERE unit_id = :UNIT AND hour &#62;= :FROM_HOUR">
      <Parameters>
        <item Name="UNIT" DataType="ftInteger" Expression="&#60;U.&#34;ID&#34;&#62;"/>
        <item Name="FROM_HOUR" DataType="ftInteger" Expression="8"/>
      </Parameters>
    </TfrxADOQuery>
  </TfrxDataPage>
  <TfrxReportPage Name="Page1" PaperWidth="297" PaperHeight="210" PaperSize="9" Orientation="poLandscape" LeftMargin="10" RightMargin="10" TopMargin="15,5" BottomMargin="10" Font.Name="Tahoma" Font.Height="-16">
    <TfrxPageFooter Name="PageFooter1" Height="22,67718" Top="400" Width="1046,92979">
      <TfrxSysMemoView Name="SysMemo1" Left="0" Top="0" Width="200" Height="18,89765" Text="Page [Page#] of [TotalPages#]"/>
    </TfrxPageFooter>
    <TfrxMasterData Name="MasterData1" Height="18,89765" Top="100" Width="1046,92979" DataSet="Units" DataSetName="U" OnBeforePrint="MasterData1OnBeforePrint">
      <TfrxMemoView Name="Memo2" Left="3,77953" Top="0" Width="377,953" Height="18,89765" Font.Charset="204" Font.Color="255" Font.Height="-13" Font.Name="Arial" Font.Style="1" Frame.Typ="15" HAlign="haRight" VAlign="vaCenter" Color="-16777201" ParentFont="False" Text="[U.&#34;NAME&#34;]"/>
      <TfrxBarCodeView Name="BarCode1" Left="400" Top="0" Width="100" Height="18" Text="[U.&#34;ID&#34;]"/>
    </TfrxMasterData>
    <TfrxReportTitle Name="ReportTitle1" Height="37,7953" Top="18,89765" Width="1046,92979" Child="Child1">
      <TfrxMemoView Name="Memo1" Left="0" Top="0" Width="400" Height="37,7953" Memo.UTF8W="Report of [&#60;Shop&#62;]"/>
    </TfrxReportTitle>
    <TfrxChild Name="Child1" Height="18,89765" Top="60" Width="1046,92979" Child="Child2">
      <TfrxLineView Name="Line1" Left="0" Top="3,77953" Width="718,1107" Height="0" Frame.Width="2" Frame.Color="16711680"/>
    </TfrxChild>
    <TfrxChild Name="Child2" Height="7,55906" Top="80" Width="1046,92979" Child="Child1"/>
    <TfrxGroupHeader Name="GroupHeader1" Height="18,89765" Top="130" Width="1046,92979" Condition="C.&#34;DAY&#34;" ReprintOnNewPage="True">
      <TfrxMemoView Name="Memo3" Left="0" Top="0" Width="200" Height="18,89765" DisplayFormat.FormatStr="dd.mm.yyyy" DisplayFormat.Kind="fkDateTime" Text="[C.&#34;DAY&#34;]"/>
    </TfrxGroupHeader>
    <TfrxDetailData Name="DetailData1" Height="18,89765" Top="160" Width="1046,92979" DataSet="Counters" DataSetName="C">
      <TfrxMemoView Name="Memo4" Left="0" Top="0" Width="100" Height="18,89765" DisplayFormat.FormatStr="%2.2n" DisplayFormat.Kind="fkNumeric" Highlight.Font.Color="255" Highlight.Color="65535" Highlight.Condition="&#60;C.&#34;FACT&#34;&#62; &#60; &#60;C.&#34;PLAN&#34;&#62;" Text="[&#60;C.&#34;FACT&#34;&#62;]"/>
    </TfrxDetailData>
    <TfrxGroupFooter Name="GroupFooter1" Height="18,89765" Top="190" Width="1046,92979">
      <TfrxMemoView Name="Memo5" Left="0" Top="0" Width="100" Height="18,89765" Text="[SUM(&#60;C.&#34;FACT&#34;&#62;,DetailData1)]"/>
    </TfrxGroupFooter>
    <TfrxFooter Name="Footer2" Height="18,89765" Top="205" Width="1046,92979">
      <TfrxMemoView Name="Memo8" Left="0" Top="0" Width="100" Height="18,89765" Text="[SUM(&#60;C.&#34;FACT&#34;&#62;,DetailData1)]"/>
    </TfrxFooter>
    <TfrxFooter Name="Footer1" Height="18,89765" Top="220" Width="1046,92979">
      <TfrxMemoView Name="Memo6" Left="0" Top="0" Width="100" Height="18,89765" Frame.Typ="8" Text="[COUNT(MasterData1)] units"/>
    </TfrxFooter>
    <TfrxReportSummary Name="ReportSummary1" Height="18,89765" Top="300" Width="1046,92979">
      <TfrxMemoView Name="Memo7" Left="0" Top="0" Width="100" Height="18,89765" Text="[Extra.&#34;X&#34;]"/>
    </TfrxReportSummary>
    <TfrxMasterData Name="MasterData2" Height="18,89765" Top="250" Width="1046,92979" DataSet="frxUserDataSet1" DataSetName="Extra"/>
  </TfrxReportPage>
</TfrxReport>
)";

QStringList LeftOutTexts(const TTemplateReading& reading)
{
    QStringList texts;
    for (const TLeftOut& item : reading.leftOut)
        texts << LeftOutLine(item);
    return texts;
}

TEST(Fr3TemplateReaderTest, ReadsAPlantsDailyReport)
{
    const TTemplateReading reading = ReadFr3Template(Daily);
    EXPECT_EQ(reading.report.name, "Daily");
    ASSERT_EQ(reading.report.pages.size(), 1);
    const TTemplatePage& page = reading.report.pages[0];
    EXPECT_EQ(page.size, QSizeF(297, 210));
    EXPECT_EQ(page.margins, QMarginsF(10, 15.5, 10, 10));
    EXPECT_EQ(reading.report.variables.Find(u"Shop"), QStringLiteral("Цех '1'"));
    EXPECT_EQ(reading.report.variables.Find(u"Limit"), QStringLiteral("100"));
    EXPECT_EQ(reading.report.variables.Find(u"FROM_HOUR"), QStringLiteral("8"));
    EXPECT_FALSE(reading.report.variables.Find(u" Plant"));
    // Typed by their values, so that a run's -v value is read as the same kind.
    const std::pair<const char*, TVariableType> types[] = {
        {"Shop", TVariableType::Text},        {"Limit", TVariableType::Number},
        {"FROM_HOUR", TVariableType::Number}, {"Day", TVariableType::Date},
        {"From", TVariableType::DateTime},    {"Blank", TVariableType::Text}};
    for (const auto& [name, type] : types) {
        const auto& entries = reading.report.variables.Entries();
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const auto& e) {
            return e.name == QLatin1String(name);
        });
        ASSERT_NE(entry, entries.end()) << name;
        EXPECT_EQ(entry->type, type) << name;
    }

    ASSERT_EQ(reading.report.dataSets.size(), 2);
    EXPECT_EQ(reading.report.dataSets[0],
              (TDataSetDefinition{"U", "PlantDb", "SELECT id, name FROM units ORDER BY id"}));
    EXPECT_EQ(reading.report.dataSets[1].sql,
              "SELECT * FROM counters WHERE unit_id = :ID AND hour >= :FROM_HOUR");
    EXPECT_EQ(reading.dataSetsWithoutQuery, QStringList{"Extra"});

    ASSERT_TRUE(page.pageFooter);
    EXPECT_NEAR(page.pageFooter->height, 6, 1e-4);
    EXPECT_EQ(std::get<TTextObject>(page.pageFooter->objects[0]).text,
              "Page [Page] of [TotalPages]");
    EXPECT_EQ(std::get<TTextObject>(page.pageFooter->objects[0]).fontFamily, "Tahoma");
    EXPECT_EQ(std::get<TTextObject>(page.pageFooter->objects[0]).fontSize, 12);

    // Title (with its child below it), the master bands, the summary: by kind, not by Top.
    ASSERT_EQ(page.body.size(), 4);
    const auto& title = std::get<TReportBand>(page.body[0]);
    EXPECT_NEAR(title.height, 10, 1e-3);
    ASSERT_EQ(title.objects.size(), 1);
    EXPECT_EQ(std::get<TTextObject>(title.objects[0]).text, "Report of [Shop]");
    ASSERT_EQ(title.children.size(), 2u) << "the chain of children, one after another";
    EXPECT_NEAR(title.children[1].height, 2, 1e-3);
    EXPECT_TRUE(title.children[0].children.empty());
    EXPECT_NEAR(title.children[0].height, 5, 1e-3);
    const auto& line = std::get<TLineObject>(title.children[0].objects[0]);
    EXPECT_NEAR(line.from.y(), 1, 1e-3);
    EXPECT_NEAR(line.to.x(), 190, 1e-3);
    EXPECT_EQ(line.color, QColor(0, 0, 255));
    EXPECT_NEAR(line.thickness, 2 * 25.4 / 96, 1e-9);

    const auto& master = std::get<TDataBand>(page.body[1]);
    EXPECT_EQ(master.dataSet, "U");
    ASSERT_EQ(master.row.objects.size(), 2);
    const auto& name = std::get<TTextObject>(master.row.objects[0]);
    EXPECT_EQ(name.text, "[NAME]");
    EXPECT_NEAR(name.bounds.left(), 1, 1e-3);
    EXPECT_NEAR(name.bounds.width(), 100, 1e-3);
    EXPECT_EQ(name.fontFamily, "Arial");
    EXPECT_EQ(name.fontSize, 9.75);
    EXPECT_TRUE(name.bold);
    EXPECT_FALSE(name.italic);
    EXPECT_EQ(name.color, QColor(255, 0, 0));
    EXPECT_EQ(name.fill, QColor(0xf0, 0xf0, 0xf0));
    EXPECT_EQ(name.frame, AllEdges);
    EXPECT_EQ(name.alignment, Qt::AlignRight | Qt::AlignVCenter);
    const auto& placeholder = std::get<TTextObject>(master.row.objects[1]);
    EXPECT_EQ(placeholder.text, "BarCode1");
    EXPECT_EQ(placeholder.frame, AllEdges);
    ASSERT_TRUE(master.footer);
    const auto& units = std::get<TTextObject>(master.footer->objects[0]);
    EXPECT_EQ(units.text, "[COUNT()] units");
    EXPECT_EQ(units.frame, Qt::BottomEdge);
    EXPECT_NEAR(units.frameWidth, 25.4 / 96, 1e-9);

    ASSERT_EQ(master.details.size(), 1u);
    const TDataBand& detail = master.details[0];
    EXPECT_EQ(detail.dataSet, "C");
    ASSERT_EQ(detail.groups.size(), 1);
    EXPECT_EQ(detail.groups[0].field, "DAY");
    EXPECT_TRUE(detail.groups[0].repeatHeader);
    EXPECT_EQ(std::get<TTextObject>(detail.groups[0].header->objects[0]).text, "[DAY:dd.MM.yyyy]");
    EXPECT_EQ(std::get<TTextObject>(detail.groups[0].footer->objects[0]).text, "[SUM(FACT)]");
    ASSERT_TRUE(detail.footer);
    EXPECT_EQ(std::get<TTextObject>(detail.footer->objects[0]).text, "[SUM(FACT)]");
    const auto& fact = std::get<TConditionalText>(detail.row.objects[0]);
    EXPECT_EQ(fact.text.text, "[FACT:#,##0.00]");
    EXPECT_EQ(fact.condition.Text(), "FACT < PLAN");
    EXPECT_EQ(fact.color, QColor(255, 0, 0));
    EXPECT_EQ(fact.fill, QColor(255, 255, 0));

    EXPECT_EQ(std::get<TTextObject>(std::get<TReportBand>(page.body[3]).objects[0]).text, "[X]");
    EXPECT_EQ(std::get<TDataBand>(page.body[2]).dataSet, "Extra");

    EXPECT_EQ(LeftOutTexts(reading),
              (QStringList{
                  "line 2: Daily: the script (ScriptText) is not run",
                  "line 6: Extra: the data set Extra has no query: the host program filled it",
                  "line 15: Computed: the variable Computed = <Shop> + 'x' is not computed: it "
                  "is empty unless the run sets it",
                  "line 31: MasterData1: the event handler OnBeforePrint "
                  "(MasterData1OnBeforePrint) is not run",
                  "line 33: BarCode1: the object kind TfrxBarCodeView is drawn as a placeholder",
                  "line 41: Child2: the child band Child1 is not printed",
              }));
}

QString ReadError(const QByteArray& xml)
{
    try {
        ReadFr3Template(xml);
    } catch (const ReportError& error) {
        return error.Message();
    }
    return QStringLiteral("(accepted)");
}

TEST(Fr3TemplateReaderTest, RefusesWhatIsNoTemplate)
{
    const QByteArray laughs = R"(<?xml version="1.0"?>
<!DOCTYPE TfrxReport [
 <!ENTITY a "aaaaaaaaaa">
 <!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">
 <!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
]>
<TfrxReport><TfrxReportPage Name="P"><TfrxReportTitle Name="T" Height="10"><TfrxMemoView Name="M" Text="&c;"/></TfrxReportTitle></TfrxReportPage></TfrxReport>)";
    QByteArray deep = "<TfrxReport>";
    for (int i = 0; i < 100; ++i)
        deep += "<a>";
    const struct {
        QByteArray xml;
        const char* error;
    } cases[] = {
        {laughs, "line 6: a template declares no document type"},
        {deep, "line 1: elements nest 32 deep at most"},
        {"<Report/>", "line 1: \"Report\" is not a TfrxReport template"},
        {"<TfrxReport>", "line 1: Premature end of document."},
        {"<TfrxReport/>", "the template has no page (TfrxReportPage)"},
        {R"(<TfrxReport><TfrxReportPage Name="P" PaperHeight="20" TopMargin="10" BottomMargin="10"/></TfrxReport>)",
         "line 1: the margins, page and column headers and footers leave no room on the page"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadError(c.xml), c.error);
}

TEST(Fr3TemplateReaderTest, PagesPrintOneAfterAnother)
{
    const TTemplateReading reading = ReadFr3Template(R"(<TfrxReport>
<TfrxReportPage Name="Cover" PaperWidth="148" PaperHeight="210">
  <TfrxReportTitle Name="T1" Height="37,7953"><TfrxMemoView Name="M1" Memo.UTF8="&#208;&#166;&#208;&#181;&#209;&#133;&#13;&#10;Cover"/></TfrxReportTitle>
</TfrxReportPage>
<TfrxReportPage Name="Body" Orientation="poLandscape" PaperWidth="210" PaperHeight="297" LeftMargin="5">
  <TfrxReportTitle Name="T2" Height="37,7953"><TfrxMemoView Name="M2" Text="Body"/></TfrxReportTitle>
</TfrxReportPage>
</TfrxReport>)");
    ASSERT_EQ(reading.report.pages.size(), 2);
    EXPECT_EQ(reading.report.pages[0].size, QSizeF(148, 210));
    EXPECT_EQ(reading.report.pages[1].size, QSizeF(297, 210)) << "landscape";
    EXPECT_EQ(reading.report.pages[1].margins.left(), 5);
    EXPECT_EQ(
        std::get<TTextObject>(std::get<TReportBand>(reading.report.pages[0].body[0]).objects[0])
            .text,
        "Цех\nCover")
        << "older files' UTF-8 bytes, one character each";
    const auto& title = std::get<TReportBand>(reading.report.pages[1].body[0]);
    EXPECT_EQ(std::get<TTextObject>(title.objects[0]).text, "Body");
    EXPECT_TRUE(reading.leftOut.isEmpty());
}

// The engine's "Picture.PropData": the class name with its length in front,
// perhaps the size, then the file.
QByteArray PropData(const char* className, const char* format, bool sized)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    QByteArray data;
    data += char(qstrlen(className));
    data += className;
    if (sized) {
        const auto size = static_cast<quint32>(file.size());
        data += QByteArray(reinterpret_cast<const char*>(&size), 4);
    }
    return (data + file).toHex().toUpper();
}

TEST(Fr3TemplateReaderTest, ObjectsAndBandOptionsComeAcross)
{
    const QByteArray xml = QByteArray(R"(<TfrxReport><TfrxReportPage Name="P">
<TfrxPageHeader Name="PH" Height="10" PrintOnFirstPage="False"/>
<TfrxColumnHeader Name="CH" Height="20"/>
<TfrxReportTitle Name="T" Height="200" StartNewPage="True">
  <TfrxMemoView Name="Cell" Left="0" Top="0" Width="96" Height="20" Frame.Typ="5" Frame.Width="2" Frame.Color="255" Font.Style="12" Rotation="90" WordWrap="False" HideZeros="True" StretchMode="smActualHeight" Text="[x]"/>
  <TfrxMemoView Name="Odd" Left="0" Top="0" Width="96" Height="20" Rotation="45" StretchMode="smMaxHeight" Text="a"><TfrxHighlight Condition="1 = 1"/></TfrxMemoView>
  <TfrxShapeView Name="S1" Left="0" Top="30" Width="96" Height="48" Shape="skEllipse" Frame.Width="3" Color="65280"/>
  <TfrxShapeView Name="S2" Left="0" Top="30" Width="96" Height="48" Shape="skDiagonal1"/>
  <TfrxPictureView Name="Png" Left="0" Top="80" Width="96" Height="96" Center="True" Stretched="False" Picture.PropData=")") +
                           PropData("TPngImage", "PNG", false) + R"("/>
  <TfrxPictureView Name="Jpeg" Left="0" Top="80" Width="96" Height="96" KeepAspectRatio="False" Picture.PropData=")" +
                           PropData("TJPEGImage", "JPEG", false) + R"("/>
  <TfrxPictureView Name="Bmp" Left="0" Top="80" Width="96" Height="96" Picture.PropData=")" +
                           PropData("TBitmap", "BMP", true) + R"("/>
  <TfrxPictureView Name="Broken" Left="0" Top="80" Width="96" Height="96" Picture.PropData="0954506E67496D616765FFFF"/>
  <TfrxPictureView Name="Huge" Left="0" Top="80" Width="96" Height="96" Picture.PropData="0954506E67496D61676589504E470D0A1A0A0000000D494844520000EA600000EA6008020000000FB0E2150000000C49444154789C6360A03D00000064000186643C350000000049454E44AE426082"/>
</TfrxReportTitle>
<TfrxMasterData Name="Blank" Height="10" RowCount="3" KeepTogether="True"/>
</TfrxReportPage></TfrxReport>)";
    const TTemplateReading reading = ReadFr3Template(xml);
    ASSERT_EQ(reading.report.pages.size(), 1);
    const TTemplatePage& page = reading.report.pages[0];
    EXPECT_FALSE(page.pageHeaderOn.first);
    EXPECT_TRUE(page.pageHeaderOn.last);
    ASSERT_TRUE(page.columnHeader);
    ASSERT_EQ(page.body.size(), 2);
    const auto& title = std::get<TReportBand>(page.body[0]);
    EXPECT_TRUE(title.startNewPage);
    ASSERT_EQ(title.objects.size(), 9);
    EXPECT_EQ(title.stretch,
              (std::map<qsizetype, TStretch>{{0, TStretch::ToText}, {1, TStretch::ToBand}}));

    const auto& cell = std::get<TTextObject>(title.objects[0]);
    EXPECT_EQ(cell.frame, Qt::LeftEdge | Qt::TopEdge);
    EXPECT_NEAR(cell.frameWidth, 2 * 25.4 / 96, 1e-9);
    EXPECT_EQ(cell.frameColor, QColor(255, 0, 0));
    EXPECT_TRUE(cell.underline && cell.strikeOut);
    EXPECT_EQ(cell.rotation, 90);
    EXPECT_FALSE(cell.wordWrap);
    EXPECT_TRUE(cell.hideZeros);
    EXPECT_EQ(std::get<TTextObject>(title.objects[1]).rotation, 0);

    const auto& ellipse = std::get<TShapeObject>(title.objects[2]);
    EXPECT_EQ(ellipse.kind, TShapeKind::Ellipse);
    EXPECT_NEAR(ellipse.thickness, 3 * 25.4 / 96, 1e-9);
    EXPECT_EQ(ellipse.fill, QColor(0, 255, 0));
    EXPECT_EQ(std::get<TShapeObject>(title.objects[3]).kind, TShapeKind::Rectangle);

    const auto& png = std::get<TPictureObject>(title.objects[4]);
    EXPECT_EQ(png.picture.MimeType(), "image/png");
    EXPECT_EQ(png.picture.Image().size(), QSize(4, 3));
    EXPECT_TRUE(png.center);
    EXPECT_FALSE(png.stretch);
    const auto& jpeg = std::get<TPictureObject>(title.objects[5]);
    EXPECT_EQ(jpeg.picture.MimeType(), "image/jpeg");
    EXPECT_FALSE(jpeg.keepAspectRatio);
    EXPECT_EQ(std::get<TPictureObject>(title.objects[6]).picture.MimeType(), "image/bmp");
    EXPECT_EQ(std::get<TTextObject>(title.objects[7]).text, "Broken") << "a placeholder";
    EXPECT_EQ(std::get<TTextObject>(title.objects[8]).text, "Huge");
    EXPECT_TRUE(reading.leftOut[5].what.contains(QStringLiteral("60000 × 60000 pixels")))
        << reading.leftOut[5].what;

    const auto& blank = std::get<TDataBand>(page.body[1]);
    EXPECT_EQ(blank.rowCount, 3);
    EXPECT_TRUE(blank.keepTogether);

    QStringList whats;
    for (const TLeftOut& item : reading.leftOut)
        whats << item.object + QStringLiteral(": ") + item.what.left(30);
    EXPECT_EQ(
        whats,
        (QStringList{"P: the report title prints below ", "Odd: the part TfrxHighlight of the ",
                     "Odd: the rotation by 45 degrees is ", "S2: the shape skDiagonal1 is drawn",
                     "Broken: the picture is not drawn: the ",
                     "Huge: the picture is not drawn: the "}));
}

TEST(Fr3TemplateReaderTest, DataSetsWithNoQueryTakeTheQueryKeptBesideTheTemplate)
{
    const QByteArray xml = R"(<TfrxReport>
<Datasets><item DataSet="frxDBDataset1" DataSetName="Rows"/><item DataSet="x" DataSetName="Bad"/></Datasets>
<TfrxReportPage Name="P"/></TfrxReport>)";
    const TTemplateReading reading =
        ReadFr3Template(xml, [](const QString& name) -> std::optional<QString> {
            if (name == u"Rows")
                return QStringLiteral("-- connection: plant\nSELECT 1 AS one\n");
            if (name == u"Bad")
                return QStringLiteral("SELECT 2");
            return std::nullopt;
        });
    ASSERT_EQ(reading.report.dataSets.size(), 1);
    EXPECT_EQ(reading.report.dataSets[0], (TDataSetDefinition{"Rows", "plant", "SELECT 1 AS one"}));
    EXPECT_EQ(reading.dataSetsWithoutQuery, QStringList{"Bad"});
    EXPECT_EQ(LeftOutTexts(reading),
              (QStringList{
                  "line 2: Bad: the query kept for Bad does not begin with \"-- connection: NAME\"",
                  "line 2: Bad: the data set Bad has no query: the host program filled it"}));
}

} // namespace
