#include "RunTask.h"

#include "ChildProcess.h"
#include "DateTimeFormat.h"
#include "ExportRetention.h"
#include "GeneratorCommand.h"
#include "LaunchThread.h"
#include "Log.h"
#include "PreparedReportStamp.h"
#include "PrivateFiles.h"
#include "RunPlaceholderText.h"
#include "RunValues.h"
#include "TfrxResources.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

using namespace std::chrono_literals;

namespace {

// Milliseconds of a steady tick, wrapping like a 32-bit tick count.
std::uint32_t TickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

QString ResultCaption(const TLaunchTask& task)
{
    const FormatSettings formats = CurrentFormatSettings();
    return QStringLiteral("%1 (%2)").arg(
        task.Name(),
        FormatDateTime(formats.shortDateFormat + QLatin1Char(' ') + formats.longTimeFormat,
                       task.lastrun, formats));
}

// A generator left running when planning stopped is recorded once it is
// reaped, on the reaper's thread: the planning thread, its history and its
// clock may all be gone by then.
void RecordWhenReaped(ChildProcess& generator, const RunHistoryPlace& place, RunRecord run)
{
    generator.Release([path = place.path, run = std::move(run)](int exitCode) mutable {
        run.ended = TheSystemClock().Now();
        run.outcome = RunOutcome::Interrupted(exitCode);
        if (path.isEmpty())
            return;
        // No pruning here: that is the planning thread's.
        RunHistory history(path, TheSystemClock(), 0);
        if (history.Open())
            history.Record(run);
    });
}

// A run that is to show its report starts without the earlier one, so that
// whatever report is there when it ends is its own. What is left (the file
// could not be removed) is compared after the run: the file system's clock
// may be too coarse to tell two quick writes apart.
PreparedReportStamp ClearPreparedReport()
{
    const QString path = PreparedReportPath();
    QFile::remove(path);
    return PreparedReportStamp::Of(path);
}

// The report is shown only when this run prepared it; a report an earlier
// run left would be shown under this run's caption.
void ShowPreparedReport(TLaunchThread& thread, TLaunchTask& task, const PreparedReportStamp& before)
{
    const PreparedReportStamp after = PreparedReportStamp::Of(PreparedReportPath());
    if (!after.exists || after == before) {
        WriteLog(QStringLiteral("%1: %2").arg(
            Localize(QStringLiteral("qr0840"),
                     QStringLiteral("Docvane не подготовил новый отчет, просмотр не открыт")),
            task.Name()));
        return;
    }
    thread.ShowResult(ResultCaption(task));
    task.showonce = false;
}

// The task's texts for a run starting at `start`; nothing, with the reason,
// when its placeholders cannot be filled: such a run never starts the
// generator with a placeholder left in.
std::optional<RunValues> FillValues(const TLaunchTask& task, const Clock& clock,
                                    const ShiftTable& shifts, QString& problem)
{
    if (!HasRunPlaceholders(task))
        return RunValues::AsWritten(task);
    const SystemTimePoint start = clock.Now();
    const auto local = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(start.time_since_epoch()).count());
    try {
        return FillRunValues(task, local, shifts);
    } catch (const PlaceholderError& error) {
        problem = QStringLiteral("%1: %2").arg(
            Localize(QStringLiteral("qr1191"), QStringLiteral("Подстановки не заполнены")),
            error.Message());
        return std::nullopt;
    }
}

// A path with placeholders names a new folder now and then (a month's, a
// year's): it is made. A path without them is left to the generator, as
// it always was.
bool MakeExportFolder(const TLaunchTask& task, const QString& exported, QString& problem)
{
    if (exported.isEmpty() || !task.exportpath.contains(u'{'))
        return true;
    const QString folder = QFileInfo(exported).path();
    QString error;
    if (MakeSharedFolders(folder, &error))
        return true;
    problem =
        QStringLiteral("%1: %2 (%3)")
            .arg(Localize(QStringLiteral("qr1192"), QStringLiteral("Папка для отчёта не создана")),
                 folder, error);
    return false;
}

// After a run that wrote `exported`: only the task's newest files of its pattern stay.
void KeepNewestExports(const TLaunchTask& task, const RunValues& values, const QString& exported)
{
    if (task.keepfiles <= 0 || values.exportNames.pattern().isEmpty())
        return;
    const RetentionOutcome outcome =
        KeepNewestFiles(QFileInfo(exported).path(), values.exportNames, task.keepfiles);
    if (!outcome.deleted.isEmpty())
        WriteLog(QStringLiteral("%1: %2: %3")
                     .arg(Localize(QStringLiteral("qr1194"),
                                   QStringLiteral("Удалены старые отчёты задачи")),
                          task.Name(), outcome.deleted.join(QStringLiteral(", "))));
    for (const QString& failed : outcome.failed)
        WriteLog(QStringLiteral("%1: %2: %3")
                     .arg(Localize(QStringLiteral("qr1195"),
                                   QStringLiteral("Старый отчёт задачи не удалён")),
                          task.Name(), failed));
}

} // namespace

void RunTask(TLaunchThread& thread, TLaunchTask* task, const TLaunchTask::RunRequest& request)
{
    if (!task)
        return;
    QString problem;
    const std::optional<RunValues> values =
        FillValues(*task, thread.RunClock(), thread.Shifts(), problem);
    const GeneratorCommand command =
        BuildGeneratorCommand(*task, values.value_or(RunValues::AsWritten(*task)));
    const QString exported = values ? ExportedFileName(*task, *values) : QString();
    RunRecord run{.task = task->Name(),
                  .requester = request.requester,
                  .client = request.client,
                  .user = request.user,
                  .queued = request.queued,
                  .command = command.logText};
    thread.RunStarted(*task);
    const auto notStarted = [&](const QString& reason) {
        run.ended = thread.RunClock().Now();
        run.outcome = RunOutcome::NotStarted(reason);
        WriteLog(run.outcome.LogText(task->Name()));
        thread.Record(run);
        thread.RunEnded(*task, run);
        task->busy = false;
    };
    if (!values || !MakeExportFolder(*task, exported, problem)) {
        notStarted(problem);
        return;
    }
    WriteLog(QStringLiteral("%1: %2").arg(
        Localize(QStringLiteral("qr0682"), QStringLiteral("Запуск Docvane")), command.logText));

    const bool showWanted = task->showreport || task->showonce;
    const PreparedReportStamp preparedBefore =
        showWanted ? ClearPreparedReport() : PreparedReportStamp{};
    const QString program = FindGenerator(thread.GeneratorFolder());
    ChildProcess generator;
    generator.KeepStandardErrorTail(StandardErrorTailBytes);
    generator.LimitMemory(thread.Confinement().memoryBytes);
    generator.ConfineBelow(thread.Confinement().cgroupParent);
    QString error = QString::fromLocal8Bit(std::strerror(ENOENT));
    if (program.isEmpty() || !generator.Start(program, command.arguments, &error)) {
        notStarted(error);
        return;
    }
    run.started = thread.RunClock().Now();

    // waittime seconds as an unsigned 32-bit count of milliseconds, as the tick count wraps.
    const std::uint32_t limit = static_cast<std::uint32_t>(task->waittime) * 1000u;
    const std::uint32_t start = TickCount();
    const auto ended = [&generator]() -> std::optional<RunOutcome> {
        if (const std::optional<int> exitCode = generator.PollExit())
            return RunOutcome::Ended(*exitCode, generator.StandardErrorTail(),
                                     generator.StandardErrorCut());
        return std::nullopt;
    };
    std::optional<RunOutcome> outcome;
    while (!thread.StopRequested()) {
        if ((outcome = ended()))
            break;
        if (static_cast<std::uint32_t>(TickCount() - start) <= limit) {
            thread.SleepUnlessStopped(10ms);
            continue;
        }
        WriteLog(QStringLiteral("%1: %2 %3")
                     .arg(Localize(QStringLiteral("qr0683"),
                                   QStringLiteral("Принудительное завершение работы Docvane")),
                          QFileInfo(program).fileName(), command.logText));
        generator.KillGroup();
        outcome = RunOutcome::Terminated();
        break;
    }
    if (!outcome)
        outcome = ended(); // it may have ended as the stop came
    const bool interrupted = !outcome;
    run.outcome = outcome.value_or(RunOutcome::Interrupted());
    run.ended = thread.RunClock().Now();
    task->lastrun = ToLocalDateTime(*run.ended);

    if (interrupted) {
        // The generator is left to finish on its own; its row waits for its exit code.
        RecordWhenReaped(generator, thread.HistoryPlace(), run);
    } else {
        if (run.outcome.Succeeded() && !exported.isEmpty()) {
            run.files = {exported};
            WriteLog(QStringLiteral("%1: %2: %3")
                         .arg(Localize(QStringLiteral("qr1193"), QStringLiteral("Отчёт записан")),
                              task->Name(), exported));
            KeepNewestExports(*task, *values, exported);
        }
        if (run.outcome.Succeeded() && showWanted)
            ShowPreparedReport(thread, *task, preparedBefore);
        thread.Record(run);
    }
    WriteLog(run.outcome.Succeeded()
                 ? Localize(QStringLiteral("qr0684"), QStringLiteral("Задача выполнена"))
                 : run.outcome.LogText(task->Name()));
    thread.RunEnded(*task, run);
    task->busy = false;
}
