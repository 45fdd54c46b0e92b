// The outcome of runs of the real report generator, read as a run reads it:
// its exit code and the tail of its standard error.
#include "ChildProcess.h"
#include "QtPrinters.h"
#include "RunOutcome.h"

#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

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
    QTemporaryDir home;
    qputenv("TASKVANE_HOME", home.path().toLocal8Bit());
    // No connections: a settings store of its own.
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    const QString missing = home.filePath(QStringLiteral("missing.fr3"));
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
    qunsetenv("TASKVANE_HOME");
    if (savedConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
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
