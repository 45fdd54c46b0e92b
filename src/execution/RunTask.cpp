#include "RunTask.h"

#include "ChildProcess.h"
#include "DateTimeFormat.h"
#include "GeneratorCommand.h"
#include "LaunchTask.h"
#include "LaunchThread.h"
#include "Log.h"
#include "TfrxResources.h"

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

} // namespace

void RunTask(TLaunchThread& thread, TLaunchTask* task)
{
    if (!task)
        return;
    const GeneratorCommand command = BuildGeneratorCommand(*task);
    WriteLog(QStringLiteral("%1: %2").arg(
        Localize(QStringLiteral("qr0682"), QStringLiteral("Запуск Docvane")), command.logText));

    const QString program = FindGenerator(thread.GeneratorFolder());
    ChildProcess generator;
    QString error = QString::fromLocal8Bit(std::strerror(ENOENT));
    if (program.isEmpty() || !generator.Start(program, command.arguments, &error)) {
        WriteLog(error);
        task->busy = false;
        return;
    }

    // waittime seconds as an unsigned 32-bit count of milliseconds, as the tick count wraps.
    const std::uint32_t limit = static_cast<std::uint32_t>(task->waittime) * 1000u;
    const std::uint32_t start = TickCount();
    bool terminated = false;
    while (!thread.StopRequested()) {
        if (generator.PollExit())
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
        terminated = true;
        break;
    }
    // A generator still running after a stop request is left to finish on its own.
    generator.Release();

    task->lastrun = ToLocalDateTime(thread.RunClock().Now());
    if (!terminated && (task->showreport || task->showonce)) {
        thread.ShowResult(ResultCaption(*task));
        task->showonce = false;
    }
    WriteLog(Localize(QStringLiteral("qr0684"), QStringLiteral("Задача выполнена")));
    task->busy = false;
}
