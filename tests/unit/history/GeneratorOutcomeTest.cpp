// The outcome of runs of the real report generator, read as a run reads it:
// its exit code and the tail of its standard error.
#include "ChildProcess.h"
#include "ConnectionSettings.h"
#include "FileSettingsStore.h"
#include "QtPrinters.h"
#include "RunOutcome.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A program folder and a settings store of the generator's own for one test.
class GeneratorHome {
public:
    GeneratorHome() : savedConfig_(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("TASKVANE_HOME", home_.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", Path("config").toLocal8Bit());
    }
    ~GeneratorHome()
    {
        qunsetenv("TASKVANE_HOME");
        if (savedConfig_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig_);
    }
    GeneratorHome(const GeneratorHome&) = delete;
    GeneratorHome& operator=(const GeneratorHome&) = delete;

    QString Path(const char* name) const { return home_.filePath(QLatin1String(name)); }
    FileSettingsStore Settings() const
    {
        return FileSettingsStore(Path("config/taskvane/registry"));
    }

private:
    QTemporaryDir home_;
    QByteArray savedConfig_;
};

RunOutcome RunGenerator(const QStringList& arguments)
{
    ChildProcess generator;
    generator.KeepStandardErrorTail(StandardErrorTailBytes);
    QString error;
    if (!generator.Start(QStringLiteral(DOCVANE_BINARY), arguments, &error))
        return RunOutcome::NotStarted(error);
    // A generous deadline for a loaded machine, not a timing check.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
        if (const std::optional<int> exitCode = generator.PollExit())
            return RunOutcome::Ended(*exitCode, generator.StandardErrorTail(),
                                     generator.StandardErrorCut());
        QThread::msleep(10);
    }
    generator.KillGroup();
    return RunOutcome::Terminated();
}

struct GeneratorCase {
    const char* name;
    QStringList arguments;
    RunOutcomeKind kind;
    int lastResult;
    QString reasonStart;
};

TEST(GeneratorOutcome, TheGeneratorsExitCodesAndMessagesBecomeTheReason)
{
    const GeneratorHome home; // no connections
    const QString missing = home.Path("missing.fr3");
    const GeneratorCase cases[] = {
        {"a template that exists",
         {QStringLiteral(EXAMPLES_FOLDER "/daily-report.fr3"), "-csilent"},
         RunOutcomeKind::Succeeded,
         0,
         ""},
        {"a missing template",
         {missing, "-csilent"},
         RunOutcomeKind::Failed,
         2,
         "шаблон отсутствует или повреждён: docvane: "},
        {"a data set over a connection nobody made",
         {QStringLiteral(EXAMPLES_FOLDER "/plant-daily.fr3"), "-csilent"},
         RunOutcomeKind::Failed,
         6,
         "ошибка набора данных: docvane: data set \"Hourly\": there is no connection \"plant\""},
        {"an unknown switch",
         {missing, "-cwhatever"},
         RunOutcomeKind::Failed,
         1,
         "ошибка командной строки: docvane: "},
    };
    for (const GeneratorCase& test : cases) {
        SCOPED_TRACE(test.name);
        const RunOutcome outcome = RunGenerator(test.arguments);
        EXPECT_EQ(outcome.Kind(), test.kind) << outcome.Reason().toStdString();
        EXPECT_EQ(outcome.LastResult(), test.lastResult);
        EXPECT_EQ(outcome.Reason().left(test.reasonStart.size()), test.reasonStart);
        EXPECT_FALSE(outcome.Reason().contains(u'\n'));
    }
}

TEST(GeneratorOutcome, AQueryErrorThatQuotesTheRowsStaysOutOfTheStatusText)
{
    const GeneratorHome home;
    const QString database = home.Path("staff.db");
    {
        QSqlDatabase setup = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "setup");
        setup.setDatabaseName(database);
        ASSERT_TRUE(setup.open());
        QSqlQuery query(setup);
        ASSERT_TRUE(query.exec("CREATE TABLE staff (name TEXT, salary TEXT)"));
        ASSERT_TRUE(query.exec("INSERT INTO staff VALUES ('Ivanov', '4711')"));
    }
    QSqlDatabase::removeDatabase("setup");
    FileSettingsStore settings = home.Settings();
    TConnectionDefinition connection;
    connection.driver = QStringLiteral("sqlite");
    connection.database = database;
    WriteConnection(settings, QStringLiteral("staff"), connection);
    // SQLite's error quotes the path it was given: here a row's values.
    QFile report(home.Path("staff.fr3"));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write(R"(<Report Name="Staff">
  <DataSet Name="Salaries" Connection="staff">
    SELECT json_extract('{}', name || ' earns ' || salary) AS x FROM staff
  </DataSet>
  <Page Width="210" Height="297"><Data Height="6" DataSet="Salaries"/></Page>
</Report>)");
    report.close();

    const RunOutcome outcome = RunGenerator({report.fileName(), QStringLiteral("-csilent")});
    EXPECT_EQ(outcome.LastResult(), 6) << outcome.Reason().toStdString();
    EXPECT_EQ(outcome.StatusText(), QStringLiteral("ошибка набора данных: Salaries"));
    EXPECT_TRUE(outcome.Reason().contains(QStringLiteral("Ivanov earns 4711")))
        << "the log and the history keep the database's words: " << outcome.Reason().toStdString();
}

TEST(GeneratorOutcome, AGeneratorThatCannotBeStartedGivesTheSystemsReason)
{
    QTemporaryDir dir;
    ChildProcess generator;
    QString error;
    ASSERT_FALSE(generator.Start(dir.filePath(QStringLiteral("docvane")), {}, &error));
    const RunOutcome outcome = RunOutcome::NotStarted(error);
    EXPECT_EQ(outcome.LastResult(), LastResultNotStarted);
    EXPECT_EQ(outcome.Reason(), QStringLiteral("No such file or directory"));
}

} // namespace
