#include "CrashReporter.h"
#include "Languages.h"
#include "LaunchTasksList.h"
#include "Log.h"
#include "MainForm.h"
#include "ProgramFolder.h"
#include "RegionalFormats.h"
#include "SessionSignals.h"
#include "SingleInstanceLock.h"
#include "TagsList.h"
#include "TaskvaneApplication.h"
#include "TfrxResources.h"
#include "VersionInfo.h"

#include <QDir>
#include <cstdlib>
#include <memory>

namespace {

QString VersionRecord(const QString& text)
{
    return QStringLiteral("%1 (%2)").arg(text, ExeVersionInfo().GetFileVersion());
}

// The session is ending: the window agrees, and the process ends at once
// without the orderly shutdown; only what is logged so far is written.
[[noreturn]] void EndWithTheSession()
{
    if (MainForm)
        MainForm->WMQueryEndSession();
    StopLog();
    std::_Exit(EXIT_SUCCESS);
}

} // namespace

int main(int argc, char* argv[])
{
    // Held until the process ends; a second copy leaves before touching anything.
    SingleInstanceLock instance(QStringLiteral("tkvn"));
    if (!instance.TryAcquire())
        return EXIT_SUCCESS;

    CrashReporter::Install(QDir(ProgramFolder()).filePath(QStringLiteral("logs")));
    TaskvaneApplication application(argc, argv);
    // Before anything is logged, so that a signal sent once the run shows in the log is handled.
    SessionSignals session;
    QObject::connect(&session, &SessionSignals::InterruptRequested, [] {
        if (MainForm)
            MainForm->StopPlanning();
        QCoreApplication::quit();
    });
    QObject::connect(&session, &SessionSignals::SessionEnding, EndWithTheSession);
    // The desktop's session manager asks the same when the user logs out.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, EndWithTheSession);

    const LanguageLoadResult language = LoadLanguage();
    // The log file's name carries the date in the short date format set here.
    ApplyRegionalFormats();
    StartLog();
    WriteLog(VersionRecord(Localize(QStringLiteral("qr0668"), QStringLiteral("Запуск Taskvane"))));
    // The language was chosen before the log could take its record.
    if (!language.error.isEmpty())
        WriteLog(LanguageRefusalRecord(language));

    // Tasks enter their tags into TagsList as they are created, so it comes first.
    TagsList = new TTagsList(false);
    TasksList = new TLaunchTasksList(true);

    // The OPC server takes its place here as it comes into being.

    // Only the notification-area icon shows at start; preview windows closing
    // must not end the program.
    TaskvaneApplication::setQuitOnLastWindowClosed(false);
    TaskvaneApplication::setApplicationDisplayName(
        Localize(QStringLiteral("qr0657"), QStringLiteral("Планировщик")));
    const auto mainForm = std::make_unique<TMainForm>(ProgramEnvironment());
    MainForm = mainForm.get();

    const int exitCode = TaskvaneApplication::exec();

    // The window stopped planning when it closed; no run may outlive the tasks.
    MainForm->StopPlanning();
    // Freed tasks take their tags out of TagsList.
    delete TasksList;
    TasksList = nullptr;
    delete TagsList;
    TagsList = nullptr;
    WriteLog(VersionRecord(Localize(QStringLiteral("qr0669"), QStringLiteral("Останов Taskvane"))));
    StopLog();
    return exitCode;
}
