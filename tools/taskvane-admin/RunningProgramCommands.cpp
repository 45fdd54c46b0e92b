#include "RunningProgramCommands.h"

#include "AdminConsole.h"
#include "AdminErrors.h"
#include "ControlClient.h"
#include "InstanceHolder.h"
#include "SingleInstanceLock.h"

#include <QFileInfo>
#include <optional>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// A reload waits for the run in progress to be interrupted.
constexpr auto AnswerTimeout = 60s;

QString SameFolderForm(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? folder : canonical;
}

} // namespace

void RunningProgramCommand(const QByteArray& request, const QString& programFolder,
                           AdminConsole& console)
{
    const SingleInstanceLock lock(QStringLiteral("tkvn"));
    const std::optional<InstanceHolder> holder = InstanceHolder::FromRecord(lock.ReadHolder());
    if (!holder)
        throw CommandFailure(QStringLiteral("Taskvane does not run for this user"));
    const QString holderText = QStringLiteral("Taskvane (process %1, %2)")
                                   .arg(holder->processId)
                                   .arg(ProgramModeName(holder->mode));
    if (SameFolderForm(holder->programFolder) != SameFolderForm(programFolder))
        throw CommandFailure(QStringLiteral("%1 runs for this user with the program folder %2, "
                                            "not %3")
                                 .arg(holderText, holder->programFolder, programFolder));
    QByteArray answer;
    try {
        answer = AskControlChannel(lock.ControlSocketPath(), request, AnswerTimeout);
    } catch (const std::runtime_error& error) {
        // A holder that was killed leaves its record: nothing answers then.
        throw CommandFailure(QStringLiteral("%1 does not answer: %2")
                                 .arg(holderText, QString::fromLocal8Bit(error.what())));
    }
    const qsizetype firstEnd = answer.indexOf('\n');
    const QByteArray verdict = answer.left(firstEnd);
    const QString text = firstEnd < 0 ? QString() : QString::fromUtf8(answer.mid(firstEnd + 1));
    if (verdict == "ok") {
        console.out << text;
        return;
    }
    if (verdict == "failed")
        throw CommandFailure(text.trimmed());
    throw CommandFailure(QStringLiteral("%1 gave an answer that is none: %2")
                             .arg(holderText, QString::fromUtf8(answer.left(80))));
}
