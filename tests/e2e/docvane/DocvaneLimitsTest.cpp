// docvane refuses inputs beyond its bounds: templates that are no regular file
// or too large, and data sets, pages and charts beyond the settings' limits.

#include "ConnectionSettings.h"
#include "DocvaneRun.h"
#include "FileSettingsStore.h"
#include "QtPrinters.h"
#include "ReportSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

constexpr int BadTemplate = 2;
constexpr int LimitExceeded = 7;

// A SQLite connection "numbers" on an empty database: the rows come from the
// query itself, so nothing large is ever stored.
class DocvaneLimitsTest : public testing::Test {
protected:
    DocvaneLimitsTest()
    {
        QDir(root.path()).mkpath(QStringLiteral("program"));
        QFile(Path("numbers.db")).open(QIODevice::WriteOnly);
        TConnectionDefinition connection;
        connection.driver = QStringLiteral("sqlite");
        connection.database = Path("numbers.db");
        FileSettingsStore settings = Settings();
        WriteConnection(settings, QStringLiteral("numbers"), connection);
    }

    QString Path(const char* name) const { return root.filePath(QString::fromUtf8(name)); }

    FileSettingsStore Settings() const
    {
        return FileSettingsStore(Path("config/taskvane/registry"));
    }

    void Limit(const char* name, qint64 value) const
    {
        Settings().WriteString(ReportsSettingsKey, QString::fromUtf8(name), QString::number(value));
    }

    QString WriteTemplate(const QString& xml) const
    {
        QFile file(Path("report.fr3"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml.toUtf8());
        return file.fileName();
    }

    // A file of that size that takes no room on the disk.
    QString SparseFile(qint64 size) const
    {
        QFile file(Path("large.fr3"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return file.fileName();
    }

    DocvaneOutcome Run(const QString& templateFile) const
    {
        return RunDocvane({templateFile, QStringLiteral("-csilent")}, Path("program"),
                          Path("config"));
    }

    QTemporaryDir root;
};

void ExpectFailure(const DocvaneOutcome& outcome, int exitCode, const QString& message)
{
    EXPECT_EQ(outcome.exitCode, exitCode);
    ASSERT_EQ(outcome.errorLines.size(), 1) << outcome.errorLines.join(u'\n').toStdString();
    EXPECT_TRUE(outcome.errorLines.first().startsWith(QStringLiteral("docvane: ")));
    EXPECT_TRUE(outcome.errorLines.first().contains(message))
        << outcome.errorLines.first().toStdString();
}

TEST_F(DocvaneLimitsTest, ATemplateThatIsNoRegularFileIsRefusedUnread)
{
    const QString fifo = Path("fifo.fr3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir(root.path()).mkpath(QStringLiteral("folder.fr3"));
    QFile::link(QStringLiteral("/dev/zero"), Path("zero.fr3"));
    // Reading any of them would block (a FIFO nobody writes) or never end (/dev/zero).
    for (const QString& file :
         {QStringLiteral("/dev/zero"), fifo, Path("folder.fr3"), Path("zero.fr3")}) {
        SCOPED_TRACE(file.toStdString());
        ExpectFailure(Run(file), BadTemplate,
                      QDir::toNativeSeparators(file) + QStringLiteral(" is not a regular file"));
    }
}

TEST_F(DocvaneLimitsTest, ATemplateLargerThanTheLimitIsRefusedBeforeItIsRead)
{
    const TReportLimits defaults;
    ExpectFailure(Run(SparseFile(defaults.templateBytes + 1)), LimitExceeded,
                  QStringLiteral("is larger than %1 bytes, the limit").arg(defaults.templateBytes));

    Limit("MaxTemplateMB", 1);
    ExpectFailure(Run(SparseFile(1024 * 1024 + 1)), LimitExceeded,
                  QStringLiteral("is larger than 1048576 bytes, the limit"));
    // At the limit it is read, and found to be no template.
    ExpectFailure(Run(SparseFile(1024 * 1024)), BadTemplate, QStringLiteral("large.fr3: line 1"));
}

// Ten million numbers, made by the query as they are fetched.
const QString TenMillionRows = QStringLiteral(R"(<Report Name="Numbers">
  <DataSet Name="Numbers" Connection="numbers">
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i &lt; 10000000)
    SELECT i, i * 2 AS twice FROM n
  </DataSet>
  <Page Width="210" Height="297">
    <Data Height="6" DataSet="Numbers"><Text Left="0" Top="0" Width="50" Height="6">[i]</Text></Data>
  </Page>
</Report>)");

TEST_F(DocvaneLimitsTest, FetchingStopsAtTheRowLimit)
{
    Limit("MaxRows", 1000);
    ExpectFailure(Run(WriteTemplate(TenMillionRows)), LimitExceeded,
                  QStringLiteral("data set \"Numbers\" returns more than 1000 rows, the limit"));
    EXPECT_FALSE(QFile::exists(Path("program/taskvane.fp3")));
}

// 100 rows of 6 mm: three pages of A4; a chart of those rows and two series.
const QString HundredRows = QStringLiteral(R"(<Report Name="Numbers">
  <DataSet Name="Numbers" Connection="numbers">
    WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i &lt; 100)
    SELECT i, i * 2 AS twice FROM n
  </DataSet>
  <Page Width="210" Height="297">
    <Data Height="6" DataSet="Numbers"><Text Left="0" Top="0" Width="50" Height="6">[i]</Text></Data>
    <Band Height="50">
      <Chart Left="0" Top="0" Width="180" Height="50" DataSet="Numbers" Category="i">
        <Series Field="i"/><Series Field="twice"/>
      </Chart>
    </Band>
  </Page>
</Report>)");

struct CountLimitCase {
    const char* setting;
    qint64 limit;
    int exitCode;
    const char* message;
};

TEST_F(DocvaneLimitsTest, PagesAndChartPointsStopAtTheirLimits)
{
    const CountLimitCase cases[] = {
        {"MaxPages", 2, LimitExceeded, "the report runs to more than 2 pages, the limit"},
        {"MaxPages", 3, 0, ""},
        {"MaxChartPoints", 199, LimitExceeded,
         "a chart would draw 200 points, more than the limit of 199"},
        {"MaxChartPoints", 200, 0, ""},
        {"MaxRows", 99, LimitExceeded, "returns more than 99 rows, the limit"},
        {"MaxRows", 100, 0, ""},
    };
    const QString file = WriteTemplate(HundredRows);
    for (const CountLimitCase& test : cases) {
        SCOPED_TRACE(std::string(test.setting) + " " + std::to_string(test.limit));
        Settings().DeleteKey(ReportsSettingsKey);
        Limit(test.setting, test.limit);
        const DocvaneOutcome outcome = Run(file);
        if (test.exitCode == 0)
            EXPECT_EQ(outcome.exitCode, 0) << outcome.errorLines.join(u'\n').toStdString();
        else
            ExpectFailure(outcome, test.exitCode, QString::fromUtf8(test.message));
    }
}

} // namespace
