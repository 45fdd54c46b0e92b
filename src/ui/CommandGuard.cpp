/*
 * Runs a command body inside try/catch and turns any std::exception that leaves it into a log line
 * and an error box titled with the owner window's title.
 */
#include "CommandGuard.h"

#include "CrashReporter.h"
#include "Log.h"
#include "MessageBoxes.h"
#include "TfrxResources.h"

#include <QWidget>
#include <stdexcept>

namespace {

void Report(QWidget* owner, const QString& command, const QString& reason)
{
    const QString failed =
        QStringLiteral("%1 \"%2\"")
            .arg(Localize(QStringLiteral("qr0760"), QStringLiteral("Команда не выполнена")),
                 command);
    WriteLog(QStringLiteral("%1: %2").arg(failed, reason));
    // A null owner gives an error box with an empty title.
    TMessageBoxes::ShowError(owner, owner ? owner->windowTitle() : QString(),
                             QStringLiteral("%1:\n\n%2").arg(failed, reason));
}

} // namespace

bool RunCommand(QWidget* owner, const QString& command, const std::function<void()>& body)
{
    try {
        body();
        return true;
    } catch (const std::logic_error& error) {
        CrashReporter::ReportException(command, error);
        Report(owner, command, QString::fromUtf8(error.what()));
    } catch (const std::exception& error) {
        Report(owner, command, QString::fromUtf8(error.what()));
    }
    return false;
}
