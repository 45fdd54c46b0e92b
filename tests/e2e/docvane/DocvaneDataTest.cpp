// docvane with data sets over real databases: a SQLite file the test makes,
// and the PostgreSQL server that scripts/test starts (its address comes in
// TASKVANE_TEST_PGHOST, TASKVANE_TEST_PGPORT, TASKVANE_TEST_PGUSER and
// TASKVANE_TEST_PGPASSWORD; without them those cases are skipped).

#include "ConnectionSettings.h"
#include "DocvaneRun.h"
#include "FileSettingsStore.h"
#include "PreparedReportXml.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every test in the suite runs once per value; the instantiation at the end names each run SQLite
// or PostgreSQL.
enum class Database { SQLite, PostgreSQL };

// A database of the test's own with the plant's tables, reached through the
// connection "plant" in the settings store that docvane reads.
class DocvaneDataTest : public testing::TestWithParam<Database> {
protected:
    void SetUp() override
    {
        // docvane gets this folder as its program folder, and the prepared report is read from
        // there.
        QDir(root.path()).mkpath(QStringLiteral("program"));
        if (GetParam() == Database::SQLite) {
            connection.driver = QStringLiteral("sqlite");
            connection.database = Path("plant.db");
        } else {
            const QString port = qEnvironmentVariable("TASKVANE_TEST_PGPORT");
            if (port.isEmpty())
                GTEST_SKIP() << "no PostgreSQL server (scripts/test starts one)";
            connection.driver = QStringLiteral("postgresql");
            connection.database = QStringLiteral("postgres");
            connection.host = qEnvironmentVariable("TASKVANE_TEST_PGHOST", "127.0.0.1");
            connection.port = port.toInt();
            connection.user = qEnvironmentVariable("TASKVANE_TEST_PGUSER");
            connection.password = qEnvironmentVariable("TASKVANE_TEST_PGPASSWORD");
            // Each test in a schema of its own, as tests run side by side.
            schema = QStringLiteral("t%1").arg(QRandomGenerator::global()->generate());
        }
        // On SQLite the schema is empty and Setup returns before opening anything, so no CREATE
        // SCHEMA is sent.
        Setup({QStringLiteral("CREATE SCHEMA %1").arg(schema)});
        // The rows include a NULL fact, notes with quotes and with statement-like text, and a row
        // for another day that the Day parameter must filter out. Single quotes inside the SQL
        // literals are doubled.
        Setup({QStringLiteral("CREATE TABLE %1units (id INTEGER, name VARCHAR(40))").arg(Prefix()),
               QStringLiteral("INSERT INTO %1units VALUES (1, 'Печь 1'), (2, 'Печь 2')")
                   .arg(Prefix()),
               QStringLiteral("CREATE TABLE %1counters (unit_id INTEGER, day VARCHAR(10), hour "
                              "INTEGER, plan NUMERIC(10,2), fact NUMERIC(10,2), note VARCHAR(80))")
                   .arg(Prefix()),
               QStringLiteral("INSERT INTO %1counters VALUES (1, '2026-12-13', 8, 100, 90.5, "
                              "'O''Brien \"x\"'), (1, '2026-12-13', 9, 100, 101, 'ok'), (2, "
                              "'2026-12-13', 8, 50, NULL, 'stop ''; DROP TABLE x; --'), (2, "
                              "'2026-12-12', 8, 50, 7, 'yesterday')")
                   .arg(Prefix())});
        FileSettingsStore settings(Path("config/taskvane/registry"));
        // The connection is stored under "plant", the name the templates' Connection attributes
        // use.
        WriteConnection(settings, QStringLiteral("plant"), connection);
    }

    void TearDown() override
    {
        // Only PostgreSQL runs make a schema, and CASCADE drops its tables with it.
        if (!schema.isEmpty())
            Setup({QStringLiteral("DROP SCHEMA %1 CASCADE").arg(schema)});
    }

    QString Prefix() const { return schema.isEmpty() ? QString() : schema + u'.'; }

    void Setup(const QStringList& statements) const
    {
        // Only the first statement is checked, so the skip applies to the CREATE SCHEMA call
        // alone.
        if (statements.first().startsWith(QStringLiteral("CREATE SCHEMA")) && schema.isEmpty())
            return;
        // One fixed connection name can be reused because each call removes it before returning.
        const QString name = QStringLiteral("setup");
        {
            QSqlDatabase database = QSqlDatabase::addDatabase(
                GetParam() == Database::SQLite ? "QSQLITE" : "QPSQL", name);
            database.setDatabaseName(connection.database);
            database.setHostName(connection.host);
            // A port of 0 or less becomes -1, which Qt takes as the driver's default port; the
            // SQLite driver ignores host, port, user and password.
            database.setPort(connection.port > 0 ? connection.port : -1);
            database.setUserName(connection.user);
            database.setPassword(connection.password);
            // A failed open returns from Setup only, not from the test that called it.
            ASSERT_TRUE(database.open()) << database.lastError().text().toStdString();
            for (const QString& statement : statements) {
                QSqlQuery query(database);
                EXPECT_TRUE(query.exec(statement))
                    << statement << ": " << query.lastError().text().toStdString();
            }
        }
        // removeDatabase comes after the block, so the QSqlDatabase and its queries are already
        // gone.
        QSqlDatabase::removeDatabase(name);
    }

    QString Path(const char* name) const { return root.filePath(QString::fromUtf8(name)); }
    QString PreparedReport() const { return Path("program/taskvane.fp3"); }

    // The template with the data sets' SQL naming the test's own tables.
    QString WriteTemplate(const QString& xml) const
    {
        QFile file(Path("report.fr3"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Every @ becomes the schema prefix: @units turns into t123456789.units on PostgreSQL and
        // into plain units on SQLite. The templates use @ only before table names.
        file.write(QString(xml).replace(QStringLiteral("@"), Prefix()).toUtf8());
        return file.fileName();
    }

    DocvaneOutcome Run(const QStringList& arguments) const
    {
        return RunDocvane(arguments, Path("program"), Path("config"));
    }

    QStringList PreparedTexts() const { return PreparedReportTexts(PreparedReport()); }

    QTemporaryDir root;
    TConnectionDefinition connection;
    QString schema;
};

// Counters runs once per Units row, with :id taken from the current unit and :Day and :Note from
// -v variables. Its footer sums fact and counts rows for each unit. In the XML, &lt;&gt; stands
// for SQL's <>.
const QString DailyReport = QStringLiteral(R"(<Report Name="Daily" Locale="en_US">
  <DataSet Name="Units" Connection="plant">SELECT id, name FROM @units ORDER BY id</DataSet>
  <DataSet Name="Counters" Connection="plant">
    SELECT hour, plan, fact, note FROM @counters
    WHERE unit_id = :id AND day = :Day AND note &lt;&gt; :Note ORDER BY hour
  </DataSet>
  <Page Width="210" Height="297">
    <Data Height="6" DataSet="Units">
      <Text Left="0" Top="0" Width="100" Height="6">unit [name]</Text>
      <Data Height="6" DataSet="Counters">
        <Text Left="0" Top="0" Width="190" Height="6">[hour]|[plan:0.0]|[fact:0.0]|[note]</Text>
        <Footer Height="40">
          <Text Left="0" Top="0" Width="190" Height="6">sum [SUM(fact):0.00] of [COUNT()]</Text>
          <Chart Left="0" Top="6" Width="190" Height="34" Category="hour" Title="Output of [name]"
                 XTitle="Hour of day" YTitle="Tonnes">
            <Series Field="fact" Title="Factual output"/>
            <Series Field="plan" Title="Planned output" Type="Line"/>
          </Chart>
        </Footer>
      </Data>
    </Data>
  </Page>
</Report>)");

TEST_P(DocvaneDataTest, ParametersSelectRowsAndStayData)
{
    const QString file = WriteTemplate(DailyReport);
    const QString pdf = Path("daily.pdf");
    // The Note value is made to read like a statement against the test's own table. Every stored
    // note differs from it, so all of the day's rows print.
    const DocvaneOutcome outcome =
        Run({file, QStringLiteral("-csilent"), QStringLiteral("-vDay=2026-12-13"),
             QStringLiteral("-vNote='; DROP TABLE @counters; --").replace(u'@', Prefix()),
             QStringLiteral("-cexport:pdf:") + pdf, QStringLiteral("-cexport:html")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorLines.join(u'\n');
    // Unit 2's only row for the day has a NULL fact, which prints empty and sums to 0.00 with a
    // count of 1; the 2026-12-12 row is left out by Day.
    EXPECT_EQ(PreparedTexts(), (QStringList{"unit Печь 1", "8|100.0|90.5|O'Brien \"x\"",
                                            "9|100.0|101.0|ok", "sum 191.50 of 2", "unit Печь 2",
                                            "8|50.0||stop '; DROP TABLE x; --", "sum 0.00 of 1"}));

    // The charts' texts are text in the PDF, drawn by the same painter as the page.
    QProcess pdftotext;
    // pdftotext writes the extracted text to standard output when the output file is given as -.
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const char* expected : {"Output of Печь 1", "Hour of day", "Tonnes", "Factual output",
                                 "Planned output", "sum 191.50 of 2"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text;
    QFile html(Path("report.html"));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    // Two embedded PNG images are expected, one for each unit footer's chart.
    EXPECT_EQ(html.readAll().count("<img src=\"data:image/png;base64,"), 2);

    // A value that looks like a statement never ran as one.
    Setup({QStringLiteral("SELECT COUNT(*) FROM %1counters").arg(Prefix())});
}

TEST_P(DocvaneDataTest, AFailingQueryEndsWithItsOwnCodeAndKeepsTheEarlierReport)
{
    const QString file = WriteTemplate(DailyReport);
    // Day=x matches no rows, yet the run succeeds and leaves a prepared report whose bytes are
    // kept for the final comparison.
    ASSERT_EQ(Run({file, QStringLiteral("-csilent"), QStringLiteral("-vDay=x"),
                   QStringLiteral("-vNote=x")})
                  .exitCode,
              0);
    QFile prepared(PreparedReport());
    ASSERT_TRUE(prepared.open(QIODevice::ReadOnly));
    const QByteArray earlier = prepared.readAll();
    prepared.close();

    // The same file is overwritten, so `file` now names the broken template.
    WriteTemplate(QString(DailyReport)
                      .replace(QStringLiteral("@counters"), QStringLiteral("@no_such_table")));
    const DocvaneOutcome failed = Run(
        {file, QStringLiteral("-csilent"), QStringLiteral("-vDay=x"), QStringLiteral("-vNote=x")});
    // A failing query and, below, a missing variable both end with code 6 and two error lines.
    EXPECT_EQ(failed.exitCode, 6);
    // The database's words, then the data set in docvane's own.
    ASSERT_EQ(failed.errorLines.size(), 2) << failed.errorLines.join(u'\n');
    EXPECT_EQ(failed.errorLines.last(), QStringLiteral("docvane: failed data set: Counters"));
    EXPECT_TRUE(failed.errorLines.first().startsWith("docvane: data set \"Counters\": "))
        << failed.errorLines.first();
    EXPECT_TRUE(failed.errorLines.first().contains(QStringLiteral("no_such_table")))
        << failed.errorLines.first();

    WriteTemplate(DailyReport);
    // Without -vNote, the :Note parameter has no value; the run fails and names the parameter
    // instead of binding an empty value.
    const DocvaneOutcome missing =
        Run({file, QStringLiteral("-csilent"), QStringLiteral("-vDay=x")});
    EXPECT_EQ(missing.exitCode, 6);
    EXPECT_EQ(missing.errorLines,
              QStringList({"docvane: data set \"Counters\": no variable gives the parameter :Note",
                           "docvane: failed data set: Counters"}));

    // Reopening the file shows that neither failed run replaced the report from the first run.
    ASSERT_TRUE(prepared.open(QIODevice::ReadOnly));
    EXPECT_EQ(prepared.readAll(), earlier);
}

TEST_P(DocvaneDataTest, AConnectionThatFailsNamesTheDataSetButNeverThePassword)
{
    // On PostgreSQL the wrong password alone makes the connection fail. SQLite ignores passwords,
    // so there the path points into a folder that does not exist.
    TConnectionDefinition wrong = connection;
    const QString password = QStringLiteral("wrong 'pass' word");
    wrong.password = password;
    if (GetParam() == Database::SQLite)
        wrong.database = Path("missing/plant.db");
    FileSettingsStore settings(Path("config/taskvane/registry"));
    WriteConnection(settings, QStringLiteral("plant"), wrong);
    const DocvaneOutcome outcome = Run({WriteTemplate(DailyReport), QStringLiteral("-csilent")});
    EXPECT_EQ(outcome.exitCode, 6);
    ASSERT_EQ(outcome.errorLines.size(), 2) << outcome.errorLines.join(u'\n');
    EXPECT_EQ(outcome.errorLines.last(), QStringLiteral("docvane: failed data set: Units"));
    EXPECT_TRUE(outcome.errorLines.first().startsWith(
        "docvane: data set \"Units\": connection \"plant\": "))
        << outcome.errorLines.first();
    // The password is searched for exactly as given, spaces and quotes included.
    EXPECT_FALSE(outcome.errorLines.first().contains(password));
    // No earlier run happened in this test, so the prepared report must not exist at all.
    EXPECT_FALSE(QFile::exists(PreparedReport()));
}

namespace {

// Runs the demo database's script into `file` through the sqlite3 shell,
// after `before` and followed by `after`; gives what the shell printed.
QString MakeDemoDatabase(const QString& file, const QByteArray& before,
                         const QByteArray& after = {})
{
    // EXAMPLES_FOLDER is a string literal that is joined to the file name at compile time.
    QFile script(QStringLiteral(EXAMPLES_FOLDER "/plant-db.sql"));
    if (!script.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "no plant-db.sql";
        return {};
    }
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {file});
    // All input is written at once and the write channel is closed, so the shell reaches end of
    // input and exits after the last statement. `before` can set shell state that the script then
    // uses.
    sqlite.write(before + script.readAll() + after);
    sqlite.closeWriteChannel();
    EXPECT_TRUE(sqlite.waitForFinished(30000) && sqlite.exitCode() == 0)
        << sqlite.readAllStandardError().toStdString();
    // Only standard output is returned, trimmed, so a single result row from `after` compares as
    // one line.
    return QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed();
}

} // namespace

TEST_P(DocvaneDataTest, TheDemoDatabaseHoldsTheWeekEndingYesterday)
{
    if (GetParam() != Database::SQLite)
        GTEST_SKIP() << "the demo's database is SQLite";
    // Asked in the same shell, so that no midnight falls between.
    EXPECT_EQ(MakeDemoDatabase(Path("demo.db"), {},
                               "SELECT min(day) = date('now', 'localtime', '-7 days'),"
                               " max(day) = date('now', 'localtime', '-1 day'),"
                               " count(DISTINCT day), count(*) FROM counters;\n"),
              QStringLiteral("1|1|7|672"));
}

TEST_P(DocvaneDataTest, TheDemoReportAddsUpThePlantsWeek)
{
    if (GetParam() != Database::SQLite)
        GTEST_SKIP() << "the demo's database is SQLite";
    const QString file = Path("demo.db");
    // The demo's week ends yesterday; this one ends on a day of its own.
    MakeDemoDatabase(file, ".parameter set @last_day \"'2026-12-13'\"\n");
    TConnectionDefinition demo;
    demo.driver = QStringLiteral("sqlite");
    demo.database = file;
    FileSettingsStore settings(Path("config/taskvane/registry"));
    WriteConnection(settings, QStringLiteral("plant"), demo);

    const DocvaneOutcome outcome =
        Run({QStringLiteral(EXAMPLES_FOLDER "/plant-daily.fr3"), QStringLiteral("-csilent"),
             QStringLiteral("-vDay=2026-12-13")});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errorLines.join(u'\n');
    const QStringList texts = PreparedTexts();
    // The three texts right after this heading are compared, as printed, with U+00A0 as the group
    // separator.
    const qsizetype total = texts.indexOf(QStringLiteral("Всего по цеху"));
    ASSERT_GE(total, 0) << texts.join(u'|');
    EXPECT_EQ(texts.mid(total + 1, 3), (QStringList{"3\u00a0372,0", "2\u00a0888,7", "450"}));
    // Each unit's share of its plan, computed in the group footer.
    QStringList shares;
    for (const QString& text : texts) {
        // sliced(at) drops any text before the phrase, so only the phrase and its percentage are
        // compared.
        if (const qsizetype at = text.indexOf(u"план выполнен на "); at >= 0)
            shares << text.sliced(at);
    }
    EXPECT_EQ(shares, (QStringList{"план выполнен на 88 %", "план выполнен на 83 %",
                                   "план выполнен на 85 %", "план выполнен на 87 %"}));
    EXPECT_EQ(LoadPreparedReport(PreparedReport()).pages.size(), 4);
}

// Each variable has a Type. From and Least have defaults, while Day has none and must come from
// -v. The first band prints all three back in fixed formats, so each case shows how its -v value
// was read.
const QString TypedReport = QStringLiteral(R"(<Report Name="Typed" Locale="ru_RU">
  <Variable Name="Day" Type="Date"/>
  <Variable Name="From" Value="2026-12-13 00:00" Type="DateTime"/>
  <Variable Name="Least" Value="0" Type="Number"/>
  <DataSet Name="Runs" Connection="plant">
    SELECT unit, output FROM @runs
    WHERE day = :Day AND started &gt;= :From AND output &gt;= :Least ORDER BY unit
  </DataSet>
  <Page Width="210" Height="297">
    <Band Height="6"><Text Left="0" Top="0" Width="190" Height="6">[Day:yyyy-MM-dd]|[From:dd.MM HH:mm]|[Least]</Text></Band>
    <Data Height="6" DataSet="Runs"><Text Left="0" Top="0" Width="190" Height="6">[unit] [output:0.0]</Text></Data>
  </Page>
</Report>)");

// A -v value of a typed variable is read in ISO or the regional form and
// reaches the database as a date, a timestamp or a number: typed columns
// on PostgreSQL, SQLite's own date texts there.
TEST_P(DocvaneDataTest, TypedVariablesAreBoundAsTheirTypes)
{
    // Unit C's row belongs to the previous day, so only the last case below finds it.
    Setup({QStringLiteral("CREATE TABLE %1runs (unit VARCHAR(20), day DATE, started TIMESTAMP, "
                          "output NUMERIC(10,1))")
               .arg(Prefix()),
           QStringLiteral("INSERT INTO %1runs VALUES ('A', '2026-12-13', '2026-12-13 06:00:00', "
                          "1500), ('B', '2026-12-13', '2026-12-13 14:00:00', 900), ('C', "
                          "'2026-12-12', '2026-12-12 22:00:00', 2000)")
               .arg(Prefix())});
    const QString file = WriteTemplate(TypedReport);
    // Case 1 reads Day in the regional form and keeps From at midnight, so A (06:00) and B (14:00)
    // match. Case 2 moves From to 08:00, which drops A. Case 3 reads "1 234,5" as 1234,5, which
    // drops B's 900. Case 4 names the variable in lower case and still sets Day.
    const struct {
        QStringList values;
        QStringList texts;
    } cases[] = {
        {{"-vDay=13.12.2026"}, {"2026-12-13|13.12 00:00|0", "A 1500,0", "B 900,0"}},
        {{"-vDay=2026-12-13", "-vFrom=13.12.2026 08:00"}, {"2026-12-13|13.12 08:00|0", "B 900,0"}},
        {{"-vDay=13.12.2026", "-vLeast=1 234,5"}, {"2026-12-13|13.12 00:00|1234,5", "A 1500,0"}},
        {{"-vday=2026-12-12", "-vFrom=2026-12-12 21:00"}, {"2026-12-12|12.12 21:00|0", "C 2000,0"}},
    };
    // The same template is run for every case, and the prepared report read afterwards holds only
    // that case's texts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values.join(u' ').toStdString());
        const DocvaneOutcome outcome =
            Run(QStringList{file, QStringLiteral("-csilent")} + c.values);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errorLines.join(u'\n');
        EXPECT_EQ(PreparedTexts(), c.texts);
    }

    // What cannot be read fails the run instead of giving an empty report.
    const struct {
        const char* value;
        const char* line;
    } unreadable[] = {
        {"-vDay=13-12-2026", "docvane: variable Day: \"13-12-2026\" cannot be read as a date such "
                             "as 2026-12-13 or 13.12.2026"},
        {"-vLeast=много", "docvane: variable Least: \"много\" cannot be read as a number such as "
                          "1234.5 or 1 234,5"},
    };
    // Day is always given in a readable form, so only the value under test can fail the run; the
    // failure is a single error line.
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.value);
        const DocvaneOutcome outcome =
            Run({file, QStringLiteral("-csilent"), QStringLiteral("-vDay=13.12.2026"),
                 QString::fromUtf8(c.value)});
        EXPECT_EQ(outcome.exitCode, 6);
        EXPECT_EQ(outcome.errorLines, QStringList{QString::fromUtf8(c.line)});
    }
}

// The third argument names each instance after its database, e.g.
// Databases/DocvaneDataTest.TheDemoReportAddsUpThePlantsWeek/SQLite.
INSTANTIATE_TEST_SUITE_P(Databases, DocvaneDataTest,
                         testing::Values(Database::SQLite, Database::PostgreSQL),
                         [](const testing::TestParamInfo<Database>& test) {
                             return test.param == Database::SQLite ? "SQLite" : "PostgreSQL";
                         });

} // namespace
