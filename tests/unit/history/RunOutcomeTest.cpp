/*
 * Tests RunOutcome, the value describing how one report run ended. Each of its factories (Ended,
 * Terminated, NotStarted, Interrupted and Restore) yields a kind, a last-result code, a reason, a
 * status text and a log line. Table-driven cases trace each factory's input through these
 * accessors. Further tests cover the outcome names round-tripped by OutcomeName and
 * OutcomeFromName, and LastErrorLines, which reduces the tail of error output to a few lines.
 */
#include "RunOutcome.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: an outcome and everything expected of it.
struct OutcomeCase {
    const char* name;
    RunOutcome outcome;
    RunOutcomeKind kind;
    int lastResult;
    QString reason;
    QString logText; // for the task "Смена"
};

TEST(RunOutcome, KindLastResultReasonAndLogRecord)
{
    // Exit 0 succeeds with an empty reason even when there is error output. Other codes fail, and
    // their reason starts with a phrase picked by the code (2, 4, 7 and an unknown 42 all differ),
    // followed by the last error line if any. A code above 128 means a signal, so 139 names signal
    // 11. Terminated, NotStarted and Interrupted use negative results, logged as -1, -2 and -3. An
    // interrupted nonzero code such as 3 adds a phrase to the reason.
    const OutcomeCase cases[] = {
        {"exit 0", RunOutcome::Ended(0, "ignored warning\n"), RunOutcomeKind::Succeeded, 0, "", ""},
        {"missing template", RunOutcome::Ended(2, "docvane: template a.fr3 missing\n"),
         RunOutcomeKind::Failed, 2,
         "шаблон отсутствует или повреждён: docvane: template a.fr3 missing",
         "Задача завершилась с ошибкой: Смена, код 2: шаблон отсутствует или повреждён: "
         "docvane: template a.fr3 missing"},
        {"export failed, nothing on stderr", RunOutcome::Ended(4), RunOutcomeKind::Failed, 4,
         "ошибка экспорта", "Задача завершилась с ошибкой: Смена, код 4: ошибка экспорта"},
        {"over a limit",
         RunOutcome::Ended(7, "docvane: data set \"Rows\" returns more than 10 rows, the limit\n"),
         RunOutcomeKind::Failed, 7,
         "превышено ограничение отчёта: docvane: data set \"Rows\" returns more than 10 rows, "
         "the limit",
         "Задача завершилась с ошибкой: Смена, код 7: превышено ограничение отчёта: docvane: "
         "data set \"Rows\" returns more than 10 rows, the limit"},
        {"killed by a signal", RunOutcome::Ended(128 + 11), RunOutcomeKind::Failed, 139,
         "завершён сигналом 11",
         "Задача завершилась с ошибкой: Смена, код 139: завершён сигналом 11"},
        {"a code docvane never gives", RunOutcome::Ended(42), RunOutcomeKind::Failed, 42,
         "неизвестный код завершения",
         "Задача завершилась с ошибкой: Смена, код 42: неизвестный код завершения"},
        {"overran", RunOutcome::Terminated(), RunOutcomeKind::Terminated, LastResultTerminated,
         "превышено время ожидания",
         "Задача прервана по истечении времени ожидания: Смена, код -1: превышено время ожидания"},
        {"cannot start", RunOutcome::NotStarted("No such file\nor directory"),
         RunOutcomeKind::NotStarted, LastResultNotStarted, "No such file or directory",
         "Задача не запущена: Смена, код -2: No such file or directory"},
        {"planning stopped, generator ended well", RunOutcome::Interrupted(0),
         RunOutcomeKind::Interrupted, LastResultInterrupted, "планирование остановлено",
         "Задача прервана остановом планирования: Смена, код -3: планирование остановлено"},
        {"planning stopped, generator failed", RunOutcome::Interrupted(3),
         RunOutcomeKind::Interrupted, LastResultInterrupted,
         "планирование остановлено: ошибка печати",
         "Задача прервана остановом планирования: Смена, код -3: планирование остановлено: "
         "ошибка печати"},
    };
    for (const OutcomeCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.outcome.Kind(), test.kind);
        EXPECT_EQ(test.outcome.Succeeded(), test.kind == RunOutcomeKind::Succeeded);
        EXPECT_EQ(test.outcome.LastResult(), test.lastResult);
        EXPECT_EQ(test.outcome.Reason(), test.reason);
        // The log text is a kind-specific prefix, then the task, the last result and the reason.
        EXPECT_EQ(test.outcome.LogText(QStringLiteral("Смена")), test.logText);
    }
}

struct StatusCase {
    const char* name;
    RunOutcome outcome;
    QString statusText;
};

// StatusText holds only fixed phrases, plus, for a data set error, a name taken from the final
// output line. Anything else the output carries, such as the database message in rows, is left
// out.
TEST(RunOutcome, TheStatusTextHoldsOurOwnWordsAndNothingTheDatabaseSaid)
{
    const QByteArray rows = "docvane: data set \"Rows\": CHECK constraint failed: salary 4711\n";
    // A name is used only when the final line gives it whole. A cut last line, or a name that
    // appears earlier, yields the bare phrase. A 300-character name is cut to 128. Template errors
    // drop the path and signals keep only their number. A restored outcome gives the bare phrase
    // even though its stored reason mentions a data set.
    const StatusCase cases[] = {
        {"success", RunOutcome::Ended(0, rows), ""},
        {"a data set named by the generator",
         RunOutcome::Ended(6, rows + "docvane: failed data set: Rows\n"),
         "ошибка набора данных: Rows"},
        {"the generator's words only as its last line",
         RunOutcome::Ended(6, "docvane: failed data set: Rows\n" + rows), "ошибка набора данных"},
        {"no name given", RunOutcome::Ended(6, rows), "ошибка набора данных"},
        {"a last line that lost its beginning",
         RunOutcome::Ended(6, "docvane: failed data set: salary 4711", true),
         "ошибка набора данных"},
        {"a long name is cut",
         RunOutcome::Ended(6, "docvane: failed data set: " + QByteArray(300, 'N') + "\n"),
         QStringLiteral("ошибка набора данных: ") + QString(128, u'N')},
        {"a template", RunOutcome::Ended(2, "docvane: template /etc/shadow: root:x:0\n"),
         "шаблон отсутствует или повреждён"},
        {"a signal", RunOutcome::Ended(128 + 9, rows), "завершён сигналом 9"},
        {"overran", RunOutcome::Terminated(), "превышено время ожидания"},
        {"cannot start", RunOutcome::NotStarted("No such file"), "No such file"},
        {"interrupted", RunOutcome::Interrupted(3), "планирование остановлено: ошибка печати"},
        {"as the history keeps it",
         RunOutcome::Restore(RunOutcomeKind::Failed, 6,
                             "ошибка набора данных: docvane: data set \"Rows\": salary 4711"),
         "ошибка набора данных"},
    };
    for (const StatusCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.outcome.StatusText(), test.statusText);
    }
    // The reason keeps the whole story for the log and the history.
    EXPECT_EQ(RunOutcome::Ended(6, rows + "docvane: failed data set: Rows\n").Reason(),
              QStringLiteral("ошибка набора данных: docvane: data set \"Rows\": CHECK constraint "
                             "failed: salary 4711; docvane: failed data set: Rows"));
}

// All three are below zero and differ from each other, so a stored last result tells them apart
// from one another and from any exit code.
TEST(RunOutcome, TheNegativeCodesAreDistinctFromEveryExitCode)
{
    for (const int code : {LastResultTerminated, LastResultNotStarted, LastResultInterrupted})
        EXPECT_LT(code, 0);
    EXPECT_NE(LastResultTerminated, LastResultNotStarted);
    EXPECT_NE(LastResultNotStarted, LastResultInterrupted);
    EXPECT_NE(LastResultTerminated, LastResultInterrupted);
}

// Names must match exactly: a capitalized name or an empty one gives no kind.
TEST(RunOutcome, NamesRoundTrip)
{
    for (const RunOutcomeKind kind :
         {RunOutcomeKind::Succeeded, RunOutcomeKind::Failed, RunOutcomeKind::Terminated,
          RunOutcomeKind::NotStarted, RunOutcomeKind::Interrupted}) {
        EXPECT_EQ(OutcomeFromName(OutcomeName(kind)), kind);
    }
    EXPECT_EQ(OutcomeName(RunOutcomeKind::NotStarted), QStringLiteral("not-started"));
    EXPECT_FALSE(OutcomeFromName(QStringLiteral("Failed")).has_value());
    EXPECT_FALSE(OutcomeFromName(QString()).has_value());
}

// Input to LastErrorLines: the tail of the error output, whether its start was cut, and how many
// lines to keep.
struct LinesCase {
    const char* name;
    QByteArray tail;
    bool cut;
    int lines;
    QString expected;
};

TEST(RunOutcome, LastErrorLines)
{
    // In a cut tail the first line is a fragment and is dropped, unless it is the only line. Blank
    // lines and surrounding blanks go, at most the requested number of last lines stay, and these
    // are joined with "; ". For example, four lines with a limit of 2 give "3; 4".
    const LinesCase cases[] = {
        {"empty", "", false, 5, ""},
        {"one line without a break", "docvane: bad", false, 5, "docvane: bad"},
        {"blank lines and blanks dropped", "\n  first  \n\n\tsecond\n\n", false, 5,
         "first; second"},
        {"only the last lines", "1\n2\n3\n4\n", false, 2, "3; 4"},
        {"a cut first line is dropped", "tail of a long line\nwhole\n", true, 5, "whole"},
        {"a cut single line is kept", "middle of a long line", true, 5, "middle of a long line"},
        {"a cut line ending in its break is kept", "end of a long line\n", true, 5,
         "end of a long line"},
        {"UTF-8", "docvane: шаблон не найден\n", false, 5, "docvane: шаблон не найден"},
    };
    for (const LinesCase& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(LastErrorLines(test.tail, test.cut, test.lines), test.expected);
    }
}

} // namespace
