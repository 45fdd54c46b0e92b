// What every run leaves: its outcome on the task (main thread), in the log,
// in the run history, and whether its report is shown.
#include "FakeClock.h"
#include "LogCapture.h"
#include "PlanningFixture.h"
#include "RunHistory.h"

#include <vector>

using namespace std::chrono_literals;

namespace {

// The planning thread's clock: a run starts and ends at this moment.
const SystemTimePoint RunTime =
    std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
const SystemTimePoint QueuedTime = RunTime - 3s;

const QByteArray WritesReport = "echo report > \"$TASKVANE_HOME/taskvane.fp3\"\n";

class RunOutcomesTest : public PlanningTest {
protected:
    QString HistoryPath() const { return folder.filePath(RunHistory::FileName()); }

    std::unique_ptr<TLaunchThread> StartRecordingThread()
    {
        auto thread = StartThread(clock_, {HistoryPath(), RunHistory::DefaultRetentionDays});
        thread->OnRunFinished = [this](TLaunchTask& task, const RunRecord& run) {
            finished_.push_back({&task, run, task.RunStatus()});
        };
        return thread;
    }

    std::vector<RunRecord> HistoryRows() const
    {
        RunHistory history(HistoryPath(), clock_);
        if (!history.OpenExisting())
            return {};
        return history.Runs({});
    }

    struct Finished {
        TLaunchTask* task;
        RunRecord run;
        TaskRunStatus status; // as the task showed it when told
    };

    FakeClock clock_{RunTime};
    std::vector<Finished> finished_;
};

struct OutcomeCase {
    const char* name;
    QByteArray generator; // the fake generator's body; empty: it cannot be executed
    std::int32_t waittime;
    RunOutcomeKind kind;
    int lastResult;
    std::optional<int> exitCode;
    QString reason;
    QString status;    // the task's, in our own words
    QString logRecord; // besides the start of the generator
    bool shown;
};

TEST_F(RunOutcomesTest, EveryRunLeavesItsOutcomeInTheLogTheHistoryAndTheTask)
{
    const QString command = QStringLiteral("\"/r/a.fr3\" -csilent \"-vShift=2\"");
    const OutcomeCase cases[] = {
        {"succeeded", WritesReport + "exit 0\n", 60, RunOutcomeKind::Succeeded, 0, 0, "", "",
         "Задача выполнена", true},
        {"failed with a message on standard error",
         "echo 'docvane: template /r/a.fr3 is missing' >&2\nexit 2\n", 60, RunOutcomeKind::Failed,
         2, 2, "шаблон отсутствует или повреждён: docvane: template /r/a.fr3 is missing",
         "шаблон отсутствует или повреждён",
         "Задача завершилась с ошибкой: Смена, код 2: шаблон отсутствует или повреждён: docvane: "
         "template /r/a.fr3 is missing",
         false},
        {"a data set failed",
         "echo 'docvane: data set \"Rows\": no such table: furnace' >&2\nexit 6\n", 60,
         RunOutcomeKind::Failed, 6, 6,
         "ошибка набора данных: docvane: data set \"Rows\": no such table: furnace",
         "ошибка набора данных",
         "Задача завершилась с ошибкой: Смена, код 6: ошибка набора данных: docvane: data set "
         "\"Rows\": no such table: furnace",
         false},
        {"a report written, then a failure", WritesReport + "exit 4\n", 60, RunOutcomeKind::Failed,
         4, 4, "ошибка экспорта", "ошибка экспорта",
         "Задача завершилась с ошибкой: Смена, код 4: ошибка экспорта", false},
        {"overran its waittime", "exec sleep 60\n", 0, RunOutcomeKind::Terminated,
         LastResultTerminated, std::nullopt, "превышено время ожидания", "превышено время ожидания",
         "Задача прервана по истечении времени ожидания: Смена, код -1: превышено время ожидания",
         false},
        {"cannot be executed", "", 60, RunOutcomeKind::NotStarted, LastResultNotStarted,
         std::nullopt, "No such file or directory", "No such file or directory",
         "Задача не запущена: Смена, код -2: No such file or directory", false},
        {"succeeded without preparing a report", "exit 0\n", 60, RunOutcomeKind::Succeeded, 0, 0,
         "", "", "Docvane не подготовил новый отчет, просмотр не открыт: Смена", false},
    };
    for (const OutcomeCase& test : cases) {
        SCOPED_TRACE(test.name);
        LogCapture log; // also the program folder
        // An earlier run's report, which no run here may show as its own.
        QFile earlier(qEnvironmentVariable("TASKVANE_HOME") + QStringLiteral("/taskvane.fp3"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier report");
        earlier.close();
        QFile::remove(HistoryPath());
        QFile::remove(record());
        shown.clear();
        finished_.clear();
        // A script whose interpreter does not exist: found, but not executable.
        Generator(test.generator.isEmpty() ? QByteArray() : test.generator);
        if (test.generator.isEmpty()) {
            QFile script(folder.filePath(GeneratorProgramName));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/nonexistent/interpreter\n");
        }

        TLaunchTask* task = NewTask(QStringLiteral("Смена"), QStringLiteral("/r/a.fr3"));
        task->AddParam(QStringLiteral("Shift"), QStringLiteral("2"));
        task->waittime = test.waittime;
        task->showonce = true;
        auto thread = StartRecordingThread();
        thread->Enqueue(*task, {RunRequester::Window, {}, QueuedTime});
        EXPECT_EQ(task->RunStatus().state, TaskRunState::Queued);
        ASSERT_TRUE(Eventually([&] { return !finished_.empty(); }));
        thread.reset();

        // The task, as the main thread was told.
        ASSERT_EQ(finished_.size(), 1u);
        EXPECT_EQ(finished_[0].task, task);
        const TaskRunStatus& status = finished_[0].status;
        EXPECT_EQ(status.state, TaskRunState::Idle);
        ASSERT_TRUE(status.lastOutcome.has_value());
        EXPECT_EQ(status.lastOutcome, finished_[0].run.outcome) << "the run's own outcome";
        EXPECT_EQ(status.lastOutcome->LastResult(), test.lastResult);
        EXPECT_EQ(status.lastOutcome->StatusText(), test.status);
        EXPECT_EQ(status.lastOutcome->Reason(), test.reason);
        EXPECT_EQ(status.lastRun, RunTime);
        EXPECT_EQ(status.runCount, 1u);
        EXPECT_FALSE(task->busy);

        // The report: only one this run prepared, and showonce kept until then.
        EXPECT_EQ(shown.size(), test.shown ? 1 : 0);
        EXPECT_EQ(task->showonce.load(), !test.shown);

        // The log.
        const QStringList lines = log.Lines();
        EXPECT_TRUE(lines.contains(QStringLiteral("Запуск Docvane: ") + command))
            << lines.join(u'\n');
        EXPECT_TRUE(lines.contains(test.logRecord)) << lines.join(u'\n');
        EXPECT_EQ(lines.contains(QStringLiteral("Задача выполнена")),
                  test.kind == RunOutcomeKind::Succeeded);

        // The history, with the run the main thread was told of.
        const std::vector<RunRecord> rows = HistoryRows();
        ASSERT_EQ(rows.size(), 1u);
        const RunRecord& row = rows[0];
        EXPECT_EQ(row, finished_[0].run);
        EXPECT_EQ(row.task, QStringLiteral("Смена"));
        EXPECT_EQ(row.requester, RunRequester::Window);
        EXPECT_EQ(row.client, QString());
        EXPECT_EQ(row.queued, QueuedTime);
        EXPECT_EQ(row.started,
                  test.kind == RunOutcomeKind::NotStarted ? std::nullopt : std::optional(RunTime));
        EXPECT_EQ(row.ended, RunTime);
        EXPECT_EQ(row.outcome.Kind(), test.kind);
        EXPECT_EQ(row.outcome.ExitCode(), test.exitCode);
        EXPECT_EQ(row.outcome.Reason(), test.reason);
        EXPECT_EQ(row.command, command);

        TasksList->Remove(task); // frees it
    }
}

TEST_F(RunOutcomesTest, ARunInterruptedByStoppingIsRecordedOnceItsGeneratorEnds)
{
    LogCapture log;
    // Ends only when told, with the code of a missing template.
    Generator("echo $$ > \"$0.pid\"\nwhile [ ! -e \"$0.go\" ]; do sleep 0.01; done\nexit 2\n");
    TLaunchTask* running = NewTask(QStringLiteral("A"), QStringLiteral("/r/a.fr3"));
    running->showreport = true;
    TLaunchTask* waiting = NewTask(QStringLiteral("B"), QStringLiteral("/r/b.fr3"));
    auto thread = StartRecordingThread();
    thread->Enqueue(*running, {RunRequester::OpcClient, QStringLiteral("SCADA"), QueuedTime});
    thread->Enqueue(*waiting, {RunRequester::Schedule, {}, QueuedTime});
    const QString generator = folder.filePath(GeneratorProgramName);
    ASSERT_TRUE(Eventually([&] { return ReadPid(generator + QStringLiteral(".pid")) > 0; }));
    ASSERT_TRUE(Eventually([&] { return running->RunStatus().state == TaskRunState::Running; }));
    EXPECT_EQ(waiting->RunStatus().state, TaskRunState::Queued);

    thread.reset();
    // Told at once, without an exit code: the generator still runs.
    ASSERT_EQ(finished_.size(), 1u);
    EXPECT_EQ(finished_[0].run.outcome, RunOutcome::Interrupted());
    EXPECT_EQ(running->RunStatus().state, TaskRunState::Idle);
    EXPECT_EQ(running->RunStatus().lastOutcome, RunOutcome::Interrupted());
    EXPECT_EQ(waiting->RunStatus().state, TaskRunState::Idle) << "it will not run";
    EXPECT_EQ(waiting->RunStatus().runCount, 0u);
    EXPECT_FALSE(waiting->busy);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(HistoryRows().empty()) << "recorded only when the generator ends";

    QFile go(generator + QStringLiteral(".go"));
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    ASSERT_TRUE(Eventually([&] { return !HistoryRows().empty(); }));
    const std::vector<RunRecord> rows = HistoryRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].task, QStringLiteral("A"));
    EXPECT_EQ(rows[0].requester, RunRequester::OpcClient);
    EXPECT_EQ(rows[0].client, QStringLiteral("SCADA"));
    EXPECT_EQ(rows[0].started, RunTime);
    ASSERT_TRUE(rows[0].ended.has_value());
    EXPECT_EQ(rows[0].outcome.Kind(), RunOutcomeKind::Interrupted);
    EXPECT_EQ(rows[0].outcome.ExitCode(), 2);
    EXPECT_EQ(rows[0].outcome.Reason(),
              QStringLiteral("планирование остановлено: шаблон отсутствует или повреждён"));

    const QStringList lines = log.Lines();
    EXPECT_TRUE(lines.contains(QStringLiteral(
        "Задача прервана остановом планирования: A, код -3: планирование остановлено")))
        << lines.join(u'\n');
}

TEST_F(RunOutcomesTest, ATaskQueuedAgainWhileItRunsStaysQueuedAndEachRunKeepsItsRequest)
{
    // Runs until told, so that the second request comes while the first runs.
    Generator("while [ ! -e \"$0.go\" ]; do sleep 0.01; done\n");
    TLaunchTask* task = NewTask(QStringLiteral("A"), QStringLiteral("/r/a.fr3"));
    auto thread = StartRecordingThread();
    thread->Enqueue(*task, {RunRequester::Schedule, {}, QueuedTime});
    ASSERT_TRUE(Eventually([&] { return task->RunStatus().state == TaskRunState::Running; }));
    thread->Enqueue(*task, {RunRequester::Window, {}, QueuedTime + 1s});
    EXPECT_EQ(task->RunStatus().state, TaskRunState::Queued);

    QFile go(folder.filePath(GeneratorProgramName) + QStringLiteral(".go"));
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    ASSERT_TRUE(Eventually([&] { return finished_.size() == 2; }));
    EXPECT_EQ(finished_[0].status.state, TaskRunState::Queued) << "its second run was waiting";
    EXPECT_EQ(finished_[1].status.state, TaskRunState::Idle);
    EXPECT_EQ(finished_[1].status.runCount, 2u);
    thread.reset();

    const std::vector<RunRecord> rows = HistoryRows(); // newest first
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].requester, RunRequester::Window);
    EXPECT_EQ(rows[0].queued, QueuedTime + 1s);
    EXPECT_EQ(rows[1].requester, RunRequester::Schedule);
    EXPECT_EQ(rows[1].queued, QueuedTime);
}

} // namespace
