// taskvane-admin: the administrator's tool for Taskvane's encrypted
// configuration file, its password digest keys and its language setting.
// See AdminUsage() for the commands and the exit codes.

#include "AdminCommandLine.h"
#include "AdminConsole.h"
#include "AdminErrors.h"
#include "PrivateFiles.h"
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <cstdio>
#include <stdexcept>

namespace {

// Exit codes: 0 on success, 1 when a command or the final write to standard output fails, and 2
// for a bad program folder option, an empty command line or a UsageError.
enum ExitCode {
    Done = 0,
    Failed = 1,
    WrongCommandLine = 2,
};

// Newlines in the message become spaces, so every error is one stderr line prefixed with the tool
// name; the code is returned so callers can return Fail() directly.
int Fail(QTextStream& err, ExitCode code, const char* message)
{
    QString line = QString::fromUtf8(message);
    line.replace(u'\n', u' ');
    err << QStringLiteral("taskvane-admin: ") << line << Qt::endl;
    return code;
}

} // namespace

int main(int argc, char* argv[])
{
    MakeNewFilesPrivate();
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    AdminConsole console{out, err};
    QStringList arguments;
    try {
        // sliced(1) drops the program name, and the list returned here, not the raw arguments, is
        // what the command receives.
        arguments = ApplyProgramFolderOption(QCoreApplication::arguments().sliced(1));
    } catch (const std::invalid_argument& error) {
        return Fail(err, WrongCommandLine, error.what());
    }
    if (arguments.isEmpty()) {
        err << AdminUsage();
        return WrongCommandLine;
    }
    try {
        RunAdminCommand(arguments, console);
        // The flush comes before the status check so that a write failure hidden by buffering
        // turns into exit code 1 instead of 0.
        out.flush();
        if (out.status() != QTextStream::Ok)
            return Fail(err, Failed, "cannot write to standard output");
        return Done;
    } catch (const UsageError& error) {
        out.flush();
        return Fail(err, WrongCommandLine, error.what());
    } catch (const std::exception& error) {
        out.flush();
        return Fail(err, Failed, error.what());
    }
}
