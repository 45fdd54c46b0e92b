/*
 * Tests the designer's data side. Data set queries are tried against a SQLite plant database that
 * SetUp builds for each fixture test, and the checks then judge placeholders against the columns a
 * trial returned. Commands that add variables and data sets, bind dropped columns to bands and
 * charts, and set display formats go through DoneAndUndone. That helper requires undo to restore
 * the exact XML and redo to repeat it. An engine template also picks up the query and connection
 * from a .sql file named after its data set that sits beside it.
 */
#include "TemplateData.h"

#include "DataSetTrial.h"
#include "TemplateFile.h"
#include "ValueFormat.h"
#include "XmlText.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The demo's plant database, made from its script.
class PlantDatabase : public testing::Test {
protected:
    // Creates plant.db in a new temporary folder by feeding the example SQL script to the sqlite3
    // command-line tool, which must be on the PATH. The wait is capped at 60 000 ms, and a failing
    // script stops the test and prints sqlite3's error output.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.filePath(QStringLiteral("plant.db"));
        QProcess sqlite;
        sqlite.setStandardInputFile(QStringLiteral(TASKVANE_EXAMPLES_DIR "/plant-db.sql"));
        sqlite.start(QStringLiteral("sqlite3"), {file_});
        ASSERT_TRUE(sqlite.waitForFinished(60'000));
        ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().constData();
    }

    TConnectionResolver Connections() const
    {
        // The file path is captured by value, so the resolver keeps no reference to the fixture.
        // Only the name plant resolves, in any letter case, and it gives the sqlite driver on the
        // built file. Every other name gives none, which the unknown-connection case relies on.
        return [file = file_](const QString& name) -> std::optional<TConnectionDefinition> {
            if (name.compare(u"plant", Qt::CaseInsensitive) != 0)
                return std::nullopt;
            TConnectionDefinition definition;
            definition.driver = QStringLiteral("sqlite");
            definition.database = file;
            return definition;
        };
    }

    // Gives a value only for the parameter Day, in any letter case. Any other parameter, such as
    // :Unit below, gets none.
    static std::optional<QVariant> Day(QStringView name)
    {
        if (name.compare(u"Day", Qt::CaseInsensitive) == 0)
            return QVariant(QStringLiteral("2026-12-13"));
        return std::nullopt;
    }

    QTemporaryDir dir_;
    QString file_;
};

// Rows are ordered by unit and then hour, so the first rows fetched all belong to the first unit.
// :Day is bound through the Day lookup.
const char* const Hourly = "SELECT u.name AS unit, c.hour, c.output * 1 AS fact, c.moment "
                           "FROM counters c JOIN units u ON u.id = c.unit_id "
                           "WHERE c.day = :Day ORDER BY u.id, c.hour";

TEST_F(PlantDatabase, ATrialGivesTheColumnsAndTheFirstRowsWithParametersBound)
{
    const TTrialResult result = RunDataSetTrial(
        {QStringLiteral("Hourly"), QStringLiteral("plant"), QString::fromUtf8(Hourly)},
        Connections(), Day);
    ASSERT_TRUE(result.message.isEmpty()) << qPrintable(result.message);
    // The number flag follows what the column holds: unit and moment are text, while hour and fact
    // are numbers.
    ASSERT_EQ(result.columns.size(), 4);
    const QList<std::pair<QString, bool>> expected{
        {"unit", false}, {"hour", true}, {"fact", true}, {"moment", false}};
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(result.columns[i].name, expected[i].first);
        EXPECT_EQ(result.columns[i].number, expected[i].second) << qPrintable(expected[i].first);
    }
    // 4 units × 24 hours on the day: only the first 20 are fetched.
    ASSERT_EQ(result.rows.size(), 20);
    // Row 19 is the first unit's twentieth hour, and its hour column holds 19. Row 5's moment
    // starts with the bound day and hour 05.
    EXPECT_EQ(result.rows[0][0].toString(), QStringLiteral("Печь 1"));
    EXPECT_EQ(result.rows[19][1].toInt(), 19);
    EXPECT_TRUE(result.rows[5][3].toString().startsWith(u"2026-12-13 05"));
}

TEST_F(PlantDatabase, WhatKeepsATrialFromRunningIsSaid)
{
    const struct {
        const char* name;
        const char* connection;
        const char* sql;
        TParameterLookup parameters;
        const char* says;
    } cases[] = {
        {"unknown connection", "historian", "SELECT 1", Day, "historian"},
        {"unknown table", "plant", "SELECT * FROM shifts", Day, "shifts"},
        {"parameter without a value", "plant", "SELECT * FROM units WHERE id = :Unit", Day,
         ":Unit"},
    };
    // Each blocked trial must name its cause (the connection, the table or the parameter) and
    // return no columns.
    for (const auto& c : cases) {
        const TTrialResult result = RunDataSetTrial(
            {QStringLiteral("Set"), QString::fromUtf8(c.connection), QString::fromUtf8(c.sql)},
            Connections(), c.parameters);
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.says)))
            << c.name << ": " << qPrintable(result.message);
        EXPECT_TRUE(result.columns.isEmpty()) << c.name;
    }
}

TEST_F(PlantDatabase, ColumnsOfATrialFindUnknownFieldsInTheChecks)
{
    const TTrialResult result = RunDataSetTrial(
        {QStringLiteral("Hourly"), QStringLiteral("plant"), QString::fromUtf8(Hourly)},
        Connections(), Day);
    // Gives the trial's real columns for Hourly, so names are judged against what the query
    // actually returns, whatever SQL the template holds.
    const TColumnsLookup columns = [&](const QString& name) -> std::optional<QList<TColumnInfo>> {
        if (name == u"Hourly")
            return result.columns;
        return std::nullopt;
    };
    const TTemplateDocument document(std::get<TXmlNode::Ptr>(
        ParseXml("<Report><Variable Name=\"Day\" Value=\"2026-12-13\"/>"
                 "<DataSet Name=\"Hourly\" Connection=\"plant\">SELECT 1</DataSet><Page>"
                 "<Data Height=\"6\" DataSet=\"Hourly\">"
                 "<Text Left=\"0\" Top=\"0\" Width=\"20\" Height=\"6\">[unit] [fact:0.0]</Text>"
                 "<Text Left=\"20\" Top=\"0\" Width=\"20\" Height=\"6\">[output]</Text>"
                 "<Footer Height=\"6\"><Text Left=\"0\" Top=\"0\" Width=\"20\" Height=\"6\">"
                 "[SUM(unit)]</Text></Footer>"
                 "</Data></Page></Report>")));
    // Without the lookup nothing is checked. With it, two entries come in document order: [output]
    // names no column, because the query renames output as fact; then SUM over the text column
    // unit in the footer.
    EXPECT_TRUE(CheckTemplate(document).isEmpty()) << "unknown columns are not checked";
    const QList<TCheckEntry> entries = CheckTemplate(document, columns);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].message.contains(u"output")) << qPrintable(entries[0].message);
    EXPECT_TRUE(entries[1].message.contains(u"unit")) << qPrintable(entries[1].message);
}

// std::get throws if ParseXml returned its error alternative rather than a node, and that fails
// the test.
TTemplateDocument Document(const QByteArray& xml)
{
    return TTemplateDocument(std::get<TXmlNode::Ptr>(ParseXml(xml)));
}

// Does the step, undoes it back to the exact text, and does it again.
QByteArray DoneAndUndone(TTemplateDocument& document, TCommand command)
{
    // The XML is captured before and after the first redo, so the undo and the second redo can be
    // compared byte for byte. The caller gets the redone text.
    const QByteArray before = document.Xml();
    command->redo();
    const QByteArray after = document.Xml();
    command->undo();
    EXPECT_EQ(document.Xml(), before);
    command->redo();
    EXPECT_EQ(document.Xml(), after);
    return after;
}

TEST(TemplateData, VariablesAndDataSetsAreWrittenWhereTheEngineReadsThem)
{
    TTemplateDocument document = Document("<Report>\n  <Page/>\n</Report>\n");
    // Each command is built against the document as it stands after the previous one, so later
    // commands see the elements added earlier.
    DoneAndUndone(document, AddDataSet(document, QStringLiteral("Hourly"), QStringLiteral("plant"),
                                       QStringLiteral("SELECT 1 AS a")));
    DoneAndUndone(document, AddVariable(document, QStringLiteral("Day"), QStringLiteral("1")));
    // Here UnusedName yields Data1, as the order checked below shows.
    DoneAndUndone(document, AddDataSet(document, UnusedName(DataSetElements(document), "Data"),
                                       QStringLiteral("plant"), QStringLiteral("SELECT 2")));
    DoneAndUndone(document, AddVariable(document, QStringLiteral("Unit"), QStringLiteral("2")));
    // Variables come before data sets and both come before the page, each kind in the order it was
    // added. Page has no Name, so the empty fallback leaves a trailing space in the expected text.
    QStringList order;
    for (const TXmlNode* element : document.Report()->ChildElements())
        order << element->Name() + u' ' + element->Attribute(u"Name").value_or(QString());
    EXPECT_EQ(order.join(u','),
              QStringLiteral("Variable Day,Variable Unit,DataSet Hourly,DataSet Data1,Page "));
    const TReportTemplate read = document.Template();
    ASSERT_EQ(read.dataSets.size(), 2);
    // The query is compared after trimming, so whitespace written around the element text does not
    // count.
    EXPECT_EQ(read.dataSets[0].sql.trimmed(), QStringLiteral("SELECT 1 AS a"));
    // data1 finds the element named Data1, so the lookup ignores letter case.
    EXPECT_EQ(FindDataSet(document, QStringLiteral("data1")), DataSetElements(document)[1]);
}

TEST(TemplateData, ADroppedColumnBindsOnlyADataBandThatTakesItsRowsFromNowhere)
{
    const struct {
        const char* band;
        const char* dataSetAfter;
    } cases[] = {
        {"<Data Height=\"6\"/>", "Hourly"},
        {"<Data Height=\"6\" DataSet=\"Daily\"/>", "Daily"},
        {"<Data Height=\"6\" RowCount=\"1\"/>", "Hourly"},
        {"<Data Height=\"6\" RowCount=\"3\"/>", ""},
        {"<Band Height=\"6\"/>", ""},
    };
    // Only a Data band with no DataSet and no RowCount, or a RowCount of 1, gets bound: it takes
    // DataSet Hourly and loses RowCount. A band already bound keeps Daily, RowCount 3 stays
    // unbound, and a plain Band never takes a data set. In every case the text lands at the
    // dropped rectangle's Left of 2.
    for (const auto& c : cases) {
        TTemplateDocument document =
            Document(QByteArray("<Report><Page>") + c.band + "</Page></Report>");
        TXmlNode* band = document.Pages().front()->ChildElements().front();
        DoneAndUndone(document,
                      InsertBoundText(document, *band, QRectF(2, 1, 30, 5),
                                      QStringLiteral("[SUM(fact):0.0]"), QStringLiteral("Hourly")));
        EXPECT_EQ(band->Attribute(u"DataSet").value_or(QString()),
                  QString::fromUtf8(c.dataSetAfter))
            << c.band;
        // RowCount remains only where nothing was bound and the band is a Data band, which is the
        // RowCount="3" case.
        EXPECT_EQ(band->Attribute(u"RowCount").has_value(),
                  *c.dataSetAfter == 0 && band->IsElement(u"Data"))
            << c.band;
        const std::vector<TXmlNode*> texts = band->ChildElements(u"Text");
        ASSERT_EQ(texts.size(), 1u) << c.band;
        EXPECT_EQ(texts[0]->Text(), QStringLiteral("[SUM(fact):0.0]"));
        EXPECT_EQ(texts[0]->Attribute(u"Left"), QStringLiteral("2"));
    }
}

TEST(TemplateData, AColumnGivenToAChartIsItsCategoryOrASeries)
{
    TTemplateDocument document =
        Document("<Report><Page><Band Height=\"50\">"
                 "<Chart Left=\"0\" Top=\"0\" Width=\"90\" Height=\"40\" Type=\"Bar\"/>"
                 "</Band></Page></Report>");
    TXmlNode& chart = *document.Pages().front()->ChildElements().front()->ChildElements().front();
    // With false the column becomes the chart's category. Each true call appends a series in call
    // order, and plan is accepted even though no data set declares it.
    DoneAndUndone(document, BindChartColumn(document, chart, QStringLiteral("unit"), false));
    DoneAndUndone(document, BindChartColumn(document, chart, QStringLiteral("fact"), true));
    DoneAndUndone(document, BindChartColumn(document, chart, QStringLiteral("plan"), true));
    const TReportTemplate read = document.Template();
    // Reads the edited document back as the engine's model, to check that category and series land
    // where the engine reads them.
    const auto& band = std::get<TReportBand>(read.pages.front().body.front());
    const auto* drawn = std::get_if<TChartTemplate>(&band.objects.front());
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->category, QStringLiteral("unit"));
    ASSERT_EQ(drawn->series.size(), 2);
    EXPECT_EQ(drawn->series[0].field, QStringLiteral("fact"));
    EXPECT_EQ(drawn->series[1].field, QStringLiteral("plan"));
}

TEST(TemplateData, PlaceholdersArePickedFromTotalsAndFormatsTheEngineKnows)
{
    const struct {
        const char* total;
        const char* format;
        const char* placeholder;
    } cases[] = {
        {"", "", "[fact]"},
        {"SUM", "0.0", "[SUM(fact):0.0]"},
        {"COUNT", "", "[COUNT()]"},
        {"MAX", "HH:mm", "[MAX(fact):HH:mm]"},
    };
    // COUNT takes no field. A format goes after a colon even when it contains colons itself, as
    // HH:mm does.
    for (const auto& c : cases)
        EXPECT_EQ(FieldPlaceholder(QStringLiteral("fact"), QString::fromUtf8(c.total),
                                   QString::fromUtf8(c.format)),
                  QString::fromUtf8(c.placeholder));
    EXPECT_TRUE(TotalFunctions().contains(QStringLiteral("AVG")));

    // Every format offered changes how the engine prints a value of its kind.
    const TValueFormatter formatter(QLocale::c(), QStringLiteral("d/M/yy"), QStringLiteral("h:m"));
    const QDateTime moment(QDate(2026, 12, 13), QTime(7, 5, 9));
    // Every entry after the first is tried. Number patterns get 1234.5678 and the rest get the
    // moment above, and each result must differ from the default formatting of the same value.
    for (const QString& format : DisplayFormats().mid(1)) {
        const QVariant value = IsNumberPattern(format) ? QVariant(1234.5678) : QVariant(moment);
        EXPECT_NE(formatter.Format(value, format), formatter.Format(value)) << qPrintable(format);
    }
}

} // namespace

namespace {

// A template of the report engine whose data set its host program filled.
const QByteArray Hosted = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.9" ReportOptions.Name="Shifts">
  <Datasets>
    <item DataSet="frxUserDataSet1" DataSetName="Shifts"/>
  </Datasets>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297">
    <TfrxMasterData Name="MasterData1" Height="18,89765" Top="20" Width="718" DataSet="frxUserDataSet1" DataSetName="Shifts">
      <TfrxMemoView Name="Memo1" Width="300" Height="18,89765" Text="shift [Shifts.&#34;SHIFT&#34;]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
)";

// Hosted names its data set Shifts but holds no query for it.
TEST(TemplateFile, AnEngineTemplateTakesTheQueriesKeptBesideItAsDocvaneDoes)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("hosted.fr3"));
    QFile fr3(file);
    ASSERT_TRUE(fr3.open(QIODevice::WriteOnly));
    fr3.write(Hosted);
    fr3.close();

    // With no Shifts.sql beside the file, the data set gets no query and the notes name Shifts.
    const TOpenedTemplate without = OpenTemplateDocument(file);
    EXPECT_TRUE(without.notes.join(u'\n').contains(u"Shifts"))
        << qPrintable(without.notes.join(u'\n'));

    QFile sql(folder.filePath(QStringLiteral("Shifts.sql")));
    ASSERT_TRUE(sql.open(QIODevice::WriteOnly));
    // The first line names the connection in an SQL comment and the rest is the query. Reopening
    // reads the folder again, so the data set now holds that query with Connection plant, and the
    // notes drop Shifts.
    sql.write("-- connection: plant\nSELECT 'night' AS shift\n");
    sql.close();
    const TOpenedTemplate with = OpenTemplateDocument(file);
    const TXmlNode* shifts = FindDataSet(*with.document, QStringLiteral("Shifts"));
    ASSERT_TRUE(shifts);
    EXPECT_TRUE(shifts->Text().contains(u"SELECT 'night' AS shift")) << qPrintable(shifts->Text());
    EXPECT_EQ(shifts->Attribute(u"Connection"), QStringLiteral("plant"));
    EXPECT_FALSE(with.notes.join(u'\n').contains(u"Shifts"));
}

} // namespace

namespace {

TEST(TemplateData, AFormatPickedIsGivenToEveryPlaceholderOfTheSelectedTexts)
{
    TTemplateDocument document = Document(
        "<Report><Page><Band Height=\"20\">"
        "<Text Left=\"0\" Top=\"0\" Width=\"20\" Height=\"6\">Total [SUM(fact):0.0] t</Text>"
        "<Text Left=\"0\" Top=\"6\" Width=\"20\" Height=\"6\">[fact] of [plan:0]</Text>"
        "<Text Left=\"0\" Top=\"12\" Width=\"20\" Height=\"6\">no field</Text>"
        "</Band></Page></Report>");
    const std::vector<TXmlNode*> texts =
        document.Pages().front()->ChildElements().front()->ChildElements();
    // The first text carries one format, 0.0, so that is returned. The second mixes no format with
    // 0, and the third has no placeholder, so both give none.
    EXPECT_EQ(DisplayFormatOf(texts[0]->Text()), QStringLiteral("0.0"));
    EXPECT_FALSE(DisplayFormatOf(texts[1]->Text()));
    EXPECT_FALSE(DisplayFormatOf(texts[2]->Text()));

    // Every placeholder in every selected text takes the new format in place of any it had, and
    // the plain text around them is kept. An empty format strips the formats, and texts with no
    // placeholder give no command at all.
    DoneAndUndone(document, SetDisplayFormat(document, texts, QStringLiteral("#,##0.00")));
    EXPECT_EQ(texts[0]->Text(), QStringLiteral("Total [SUM(fact):#,##0.00] t"));
    EXPECT_EQ(texts[1]->Text(), QStringLiteral("[fact:#,##0.00] of [plan:#,##0.00]"));
    EXPECT_EQ(texts[2]->Text(), QStringLiteral("no field"));
    DoneAndUndone(document, SetDisplayFormat(document, texts, QString()));
    EXPECT_EQ(texts[1]->Text(), QStringLiteral("[fact] of [plan]"));
    EXPECT_FALSE(SetDisplayFormat(document, {texts[2]}, QStringLiteral("0")));
}

} // namespace
