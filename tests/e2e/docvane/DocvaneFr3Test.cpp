// docvane with templates of the engine's own format over a SQLite file: the
// run, the check, the conversion and the log of what is left out.

#include "ConnectionSettings.h"
#include "DocvaneRun.h"
#include "FileSettingsStore.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Written as the engine's designer does, decimal commas included: units
// with their counters per hour grouped by day, totals per group, per unit
// and for the whole report.
const char* const PlantTemplate = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="6.9" ReportOptions.Name="Output" ScriptText.Text="begin&#13;&#10;  Memo1.Visible := True;&#13;&#10;end.">
  <Datasets>
    <item DataSet="Units" DataSetName="U"/>
    <item DataSet="Counters" DataSetName="C"/>
  </Datasets>
  <Variables>
    <item Name=" Plant"/>
    <item Name="Title" Value="'Output by unit'"/>
  </Variables>
  <TfrxDataPage Name="Data" Height="1000" Width="1000">
    <TfrxADODatabase Name="PlantDb"/>
    <TfrxADOQuery Name="Units" UserName="U" Database="PlantDb" SQL.Text="SELECT id, name FROM units ORDER BY id"/>
    <TfrxADOQuery Name="Counters" UserName="C" Database="PlantDb" SQL.Text="SELECT day, hour, fact FROM counters WHERE unit_id = :UNIT AND hour &#62;= :FROM_HOUR ORDER BY day, hour">
      <Parameters>
        <item Name="UNIT" DataType="ftInteger" Expression="&#60;U.&#34;ID&#34;&#62;"/>
        <item Name="FROM_HOUR" DataType="ftInteger" Expression="8"/>
      </Parameters>
    </TfrxADOQuery>
  </TfrxDataPage>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="ReportTitle1" Height="37,7953" Top="18,89765" Width="718,1107">
      <TfrxMemoView Name="Memo1" Left="37,7953" Top="0" Width="500" Height="30" Font.Height="-20" Font.Name="Arial" Font.Style="1" Text="[&#60;Title&#62;]"/>
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" Height="22,67718" Top="80" Width="718,1107" DataSet="Units" DataSetName="U">
      <TfrxMemoView Name="Memo2" Left="0" Top="0" Width="400" Height="22,67718" Text="Unit [U.&#34;NAME&#34;]"/>
      <TfrxBarCodeView Name="BarCode1" Left="450" Top="0" Width="200" Height="22" Text="[U.&#34;ID&#34;]"/>
    </TfrxMasterData>
    <TfrxGroupHeader Name="GroupHeader1" Height="18,89765" Top="110" Width="718,1107" Condition="C.&#34;DAY&#34;">
      <TfrxMemoView Name="Memo3" Left="0" Top="0" Width="300" Height="18,89765" Text="day [C.&#34;DAY&#34;]"/>
    </TfrxGroupHeader>
    <TfrxDetailData Name="DetailData1" Height="18,89765" Top="140" Width="718,1107" DataSet="Counters" DataSetName="C">
      <TfrxMemoView Name="Memo4" Left="0" Top="0" Width="300" Height="18,89765" DisplayFormat.FormatStr="%2.2n" DisplayFormat.Kind="fkNumeric" Text="h[C.&#34;HOUR&#34;] [&#60;C.&#34;FACT&#34;&#62;]"/>
    </TfrxDetailData>
    <TfrxGroupFooter Name="GroupFooter1" Height="18,89765" Top="170" Width="718,1107">
      <TfrxMemoView Name="Memo5" Left="0" Top="0" Width="300" Height="18,89765" DisplayFormat.FormatStr="%2.2n" DisplayFormat.Kind="fkNumeric" Text="day total [SUM(&#60;C.&#34;FACT&#34;&#62;,DetailData1)]"/>
    </TfrxGroupFooter>
    <TfrxFooter Name="Footer1" Height="18,89765" Top="200" Width="718,1107">
      <TfrxMemoView Name="Memo6" Left="0" Top="0" Width="300" Height="18,89765" DisplayFormat.FormatStr="%2.2n" DisplayFormat.Kind="fkNumeric" Text="unit total [SUM(&#60;C.&#34;FACT&#34;&#62;,DetailData1)]"/>
    </TfrxFooter>
    <TfrxFooter Name="Footer2" Height="18,89765" Top="230" Width="718,1107">
      <TfrxMemoView Name="Memo7" Left="0" Top="0" Width="300" Height="18,89765" Text="[COUNT(MasterData1)] units"/>
    </TfrxFooter>
    <TfrxReportSummary Name="ReportSummary1" Height="18,89765" Top="300" Width="718,1107">
      <TfrxMemoView Name="Memo8" Left="0" Top="0" Width="300" Height="18,89765" DisplayFormat.FormatStr="%2.2n" DisplayFormat.Kind="fkNumeric" Text="plant total [SUM(&#60;C.&#34;FACT&#34;&#62;,DetailData1)]"/>
    </TfrxReportSummary>
    <TfrxPageFooter Name="PageFooter1" Height="18,89765" Top="400" Width="718,1107">
      <TfrxSysMemoView Name="SysMemo1" Left="0" Top="0" Width="200" Height="18,89765" Text="Page [Page#] of [TotalPages#]"/>
    </TfrxPageFooter>
  </TfrxReportPage>
</TfrxReport>
)";

class DocvaneFr3Test : public testing::Test {
protected:
    void SetUp() override
    {
        QDir(root.path()).mkpath(QStringLiteral("program"));
        {
            QSqlDatabase database =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
            database.setDatabaseName(Path("plant.db"));
            ASSERT_TRUE(database.open()) << database.lastError().text().toStdString();
            for (const char* statement : {
                     "CREATE TABLE units (id INTEGER, name TEXT)",
                     "INSERT INTO units VALUES (1, 'Kiln 1'), (2, 'Kiln 2')",
                     "CREATE TABLE counters (unit_id INTEGER, day TEXT, hour INTEGER, fact REAL)",
                     "INSERT INTO counters VALUES (1, '2026-12-12', 8, 10.25), (1, '2026-12-12', "
                     "9, 11.5), (1, '2026-12-13', 8, 12.125), (1, '2026-12-13', 7, 99), (2, "
                     "'2026-12-13', 8, 20), (2, '2026-12-13', 10, 21.75)",
                 }) {
                QSqlQuery query(database);
                EXPECT_TRUE(query.exec(QString::fromUtf8(statement)))
                    << statement << ": " << query.lastError().text().toStdString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
        TConnectionDefinition connection;
        connection.driver = QStringLiteral("sqlite");
        connection.database = Path("plant.db");
        FileSettingsStore settings(Path("config/taskvane/registry"));
        WriteConnection(settings, QStringLiteral("PlantDb"), connection);
    }

    QString Path(const char* name) const { return root.filePath(QString::fromUtf8(name)); }

    QString Write(const char* name, const QByteArray& contents) const
    {
        QFile file(Path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return file.fileName();
    }

    DocvaneOutcome Run(const QStringList& arguments) const
    {
        return RunDocvane(arguments, Path("program"), Path("config"), root.path());
    }

    QStringList PreparedTexts() const { return PreparedReportTexts(Path("program/taskvane.fp3")); }

    QString Scalar(const QString& sql) const
    {
        QString value;
        {
            QSqlDatabase database =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("scalar"));
            database.setDatabaseName(Path("plant.db"));
            EXPECT_TRUE(database.open());
            QSqlQuery query(database);
            EXPECT_TRUE(query.exec(sql) && query.next()) << sql.toStdString();
            value = QLocale().toString(query.value(0).toDouble(), 'f', 2);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("scalar"));
        return value;
    }

    QString Log() const
    {
        QFile file(Path("program/logs/docvane-templates.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir root;
};

TEST_F(DocvaneFr3Test, RunsThePlantsTemplateWithTotalsEqualToSql)
{
    const QString file = Write("output.fr3", PlantTemplate);
    const DocvaneOutcome outcome = Run({file, QStringLiteral("-csilent")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorLines.join(u'\n');

    const QStringList texts = PreparedTexts();
    const auto has = [&](const QString& text) {
        EXPECT_TRUE(texts.contains(text)) << text.toStdString() << " in " << texts.join(u'|');
    };
    has(QStringLiteral("Output by unit"));
    has(QStringLiteral("Unit Kiln 1"));
    has(QStringLiteral("BarCode1"));
    has(QStringLiteral("day 2026-12-12"));
    // The display format is the memo's: every value in it has it.
    has(QStringLiteral("h%1 %2").arg(QLocale().toString(9.0, 'f', 2),
                                     QLocale().toString(11.5, 'f', 2)));
    EXPECT_FALSE(texts.join(u'|').contains(u'h' + QLocale().toString(7.0, 'f', 2)))
        << "the parameter FROM_HOUR";
    for (const auto& [unit, day] :
         {std::pair{1, "2026-12-12"}, {1, "2026-12-13"}, {2, "2026-12-13"}})
        has(QStringLiteral("day total ") +
            Scalar(QStringLiteral("SELECT SUM(fact) FROM counters WHERE hour >= 8 AND unit_id = "
                                  "%1 AND day = '%2'")
                       .arg(unit)
                       .arg(QString::fromUtf8(day))));
    for (const int unit : {1, 2})
        has(QStringLiteral("unit total ") +
            Scalar(QStringLiteral("SELECT SUM(fact) FROM counters WHERE hour >= 8 AND unit_id = %1")
                       .arg(unit)));
    has(QStringLiteral("2 units"));
    has(QStringLiteral("plant total ") +
        Scalar(QStringLiteral("SELECT SUM(fact) FROM counters WHERE hour >= 8")));
    has(QStringLiteral("Page 1 of 1"));
}

TEST_F(DocvaneFr3Test, TheRunsSwitchesSetTheTemplatesVariables)
{
    const DocvaneOutcome outcome =
        Run({Write("output.fr3", PlantTemplate), QStringLiteral("-csilent"),
             QStringLiteral("-vtitle=Kilns only")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorLines.join(u'\n');
    const QStringList texts = PreparedTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Kilns only"))) << texts.join(u'|');
    EXPECT_FALSE(texts.contains(QStringLiteral("Output by unit")));
}

TEST_F(DocvaneFr3Test, TheLeftOutListIsLoggedOncePerVersionOfTheTemplate)
{
    const QString file = Write("output.fr3", PlantTemplate);
    ASSERT_EQ(Run({file, QStringLiteral("-csilent")}).exitCode, 0);
    ASSERT_EQ(Run({file, QStringLiteral("-csilent")}).exitCode, 0);
    const QString once = Log();
    EXPECT_EQ(once.count(QStringLiteral("item(s) left out")), 1) << once.toStdString();
    EXPECT_TRUE(once.contains(
        QStringLiteral("BarCode1: the object kind TfrxBarCodeView is drawn as a placeholder")))
        << once.toStdString();
    EXPECT_TRUE(once.contains(QStringLiteral("the script (ScriptText) is not run")));

    Write("output.fr3", QByteArray(PlantTemplate) + "<!-- changed -->\n");
    ASSERT_EQ(Run({file, QStringLiteral("-csilent")}).exitCode, 0);
    EXPECT_EQ(Log().count(QStringLiteral("item(s) left out")), 2);
}

TEST_F(DocvaneFr3Test, TheCheckListsWhatIsLeftOutWithItsExitCode)
{
    const DocvaneOutcome leftOut =
        Run({QStringLiteral("--check"), Write("output.fr3", PlantTemplate)});
    EXPECT_EQ(leftOut.exitCode, 8);
    EXPECT_EQ(leftOut.out.split(u'\n', Qt::SkipEmptyParts),
              (QStringList{"line 2: Output: the script (ScriptText) is not run",
                           "line 27: BarCode1: the object kind TfrxBarCodeView is drawn as a "
                           "placeholder"}));

    QByteArray other = PlantTemplate;
    other.replace("Database=\"PlantDb\"", "Database=\"Elsewhere\"");
    const DocvaneOutcome noConnection = Run({QStringLiteral("--check"), Write("other.fr3", other)});
    EXPECT_EQ(noConnection.exitCode, 8);
    EXPECT_TRUE(noConnection.out.contains(
        QStringLiteral("data set U: there is no connection \"Elsewhere\"")))
        << noConnection.out.toStdString();

    const QByteArray clean = R"(<TfrxReport><TfrxReportPage Name="P">
<TfrxReportTitle Name="T" Height="20"><TfrxMemoView Name="M" Width="100" Height="20" Text="[Date]"/></TfrxReportTitle>
</TfrxReportPage></TfrxReport>)";
    const DocvaneOutcome nothing = Run({QStringLiteral("--check"), Write("clean.fr3", clean)});
    EXPECT_EQ(nothing.exitCode, 0);
    EXPECT_TRUE(nothing.out.isEmpty()) << nothing.out.toStdString();

    const DocvaneOutcome broken =
        Run({QStringLiteral("--check"), Write("broken.fr3", "<TfrxReport>")});
    EXPECT_EQ(broken.exitCode, 2);
    EXPECT_EQ(Run({QStringLiteral("--check"), Path("missing.fr3")}).exitCode, 2);
}

TEST_F(DocvaneFr3Test, AConvertedTemplatePrintsTheSame)
{
    const QString file = Write("output.fr3", PlantTemplate);
    ASSERT_EQ(Run({file, QStringLiteral("-csilent")}).exitCode, 0);
    const QStringList original = PreparedTexts();

    const DocvaneOutcome converted = Run({QStringLiteral("--convert"), file, Path("ours.fr3")});
    ASSERT_EQ(converted.exitCode, 0) << converted.errorLines.join(u'\n');
    EXPECT_TRUE(converted.out.contains(QStringLiteral("BarCode1")));
    QFile ours(Path("ours.fr3"));
    ASSERT_TRUE(ours.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ours.readAll().contains("<Report"));

    ASSERT_EQ(Run({Path("ours.fr3"), QStringLiteral("-csilent")}).exitCode, 0);
    EXPECT_EQ(PreparedTexts(), original);
}

TEST_F(DocvaneFr3Test, ADataSetWithNoQueryFailsUnlessOneIsKeptBesideTheTemplate)
{
    QByteArray hosted = PlantTemplate;
    hosted.replace(
        "<item DataSet=\"Counters\" DataSetName=\"C\"/>",
        "<item DataSet=\"Counters\" DataSetName=\"C\"/><item DataSet=\"frxUserDataSet1\" "
        "DataSetName=\"Shifts\"/>");
    hosted.replace(
        "<TfrxReportSummary",
        R"(<TfrxMasterData Name="MasterData2" Height="18,89765" Top="260" DataSet="frxUserDataSet1" DataSetName="Shifts">
      <TfrxMemoView Name="Memo9" Width="300" Height="18,89765" Text="shift [Shifts.&#34;SHIFT&#34;]"/>
    </TfrxMasterData>
    <TfrxReportSummary)");
    const QString file = Write("hosted.fr3", hosted);
    const DocvaneOutcome failed = Run({file, QStringLiteral("-csilent")});
    EXPECT_EQ(failed.exitCode, 6);
    ASSERT_FALSE(failed.errorLines.isEmpty());
    EXPECT_TRUE(failed.errorLines.first().contains(QStringLiteral("Shifts.sql")))
        << failed.errorLines.join(u'\n');
    EXPECT_EQ(failed.errorLines.last(), QStringLiteral("docvane: failed data set: Shifts"));

    Write("Shifts.sql", "-- connection: PlantDb\nSELECT 'night' AS shift\n");
    const DocvaneOutcome kept = Run({file, QStringLiteral("-csilent")});
    ASSERT_EQ(kept.exitCode, 0) << kept.errorLines.join(u'\n');
    EXPECT_TRUE(PreparedTexts().contains(QStringLiteral("shift night")));
}

TEST_F(DocvaneFr3Test, TextsLandWhereTheTemplatePutsThem)
{
    if (QProcess::execute(QStringLiteral("pdftotext"), {QStringLiteral("-v")}) < 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    const QString file = Write("output.fr3", PlantTemplate);
    ASSERT_EQ(
        Run({file, QStringLiteral("-csilent"), QStringLiteral("-cexport:pdf:") + Path("out.pdf")})
            .exitCode,
        0);
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-bbox"), Path("out.pdf"), QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // The title's memo: 37,7953 px (10 mm) into its band, the band on the 10 mm margin.
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>Output</word>)re"));
    const QRegularExpressionMatch match = word.match(html);
    ASSERT_TRUE(match.hasMatch()) << html.left(2000).toStdString();
    const double millimetresPerPoint = 25.4 / 72;
    EXPECT_NEAR(match.captured(1).toDouble() * millimetresPerPoint, 20, 1.5);
    EXPECT_NEAR(match.captured(2).toDouble() * millimetresPerPoint, 10, 2.5);
}

} // namespace
