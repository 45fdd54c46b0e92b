#include "Clock.h"
#include "ConfigurationFile.h"
#include "CrashReporter.h"
#include "FileSettingsStore.h"
#include "Languages.h"
#include "LaunchTasksList.h"
#include "Log.h"
#include "MainForm.h"
#include "OpcClientsWarning.h"
#include "OpcServerModule.h"
#include "PrivateFiles.h"
#include "ProgramFolder.h"
#include "RegionalFormats.h"
#include "SessionSignals.h"
#include "SingleInstanceLock.h"
#include "TagsList.h"
#include "TaskvaneApplication.h"
#include "TfrxResources.h"
#include "VersionInfo.h"

#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

QString VersionRecord(const QString& text)
{
    return QStringLiteral("%1 (%2)").arg(text, ExeVersionInfo().GetFileVersion());
}

// The session is ending: the window agrees, and the process ends at once
// without the orderly shutdown; only what is logged so far is written.
// Freed tasks take their tags out of TagsList, so the tasks go first.
void FreeTaskLists()
{
    delete TasksList;
    TasksList = nullptr;
    delete TagsList;
    TagsList = nullptr;
}

// What earlier versions left readable by other users of the computer.
QStringList PrivatePaths()
{
    const QDir folder(ProgramFolder());
    return {folder.filePath(ConfigurationFileName),
            folder.filePath(ConfigurationFileName + QStringLiteral(".bak")),
            folder.filePath(QStringLiteral("taskvane.fp3")),
            folder.filePath(QStringLiteral("logs")),
            folder.filePath(QStringLiteral("pki")),
            FileSettingsStore::DefaultRoot()};
}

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
    MakeNewFilesPrivate();
    // The OPC server's vendor and description texts are taken before any
    // language is loaded; it listens from the registration step on.
    OpcServerModule opc;
    // Held until the process ends; a second copy leaves before touching anything.
    SingleInstanceLock instance(QStringLiteral("tkvn"));
    if (!instance.TryAcquire())
        return EXIT_SUCCESS;

    CrashReporter::Install(QDir(ProgramFolder()).filePath(QStringLiteral("logs")));
    TaskvaneApplication application(argc, argv);
    // Before anything is logged, so that a signal sent once the run shows in the log is handled.
    SessionSignals session;
    bool interrupted = false;
    QObject::connect(&session, &SessionSignals::InterruptRequested, [&interrupted] {
        interrupted = true;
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
    for (const QString& path : TightenPrivateFiles(PrivatePaths()))
        WriteLog(QStringLiteral("%1: %2").arg(
            Localize(QStringLiteral("qr0741"), QStringLiteral("Доступ оставлен только владельцу")),
            path));

    // Tasks enter their tags into TagsList as they are created, so it comes first.
    TagsList = new TTagsList(false);
    TasksList = new TLaunchTasksList(true);

    // The registration step: "/regserver" and "/unregserver" end the program here.
    try {
        if (UpdateOpcServerRegistration(OpcServerStartModeOf(application.arguments().mid(1)),
                                        UserSettings(), opc.Registration(UserSettings()))) {
            FreeTaskLists();
            StopLog();
            return EXIT_SUCCESS;
        }
    } catch (const std::runtime_error& error) {
        const QString message = QString::fromUtf8(error.what());
        WriteLog(message);
        std::fprintf(stderr, "%s\n", qPrintable(message));
        FreeTaskLists();
        StopLog();
        return EXIT_FAILURE;
    }
    // Client requests are served on this thread's event loop, so none arrives
    // before the main window exists.
    opc.ItemServer().SetClientsConnectedHook([](bool connected) {
        if (MainForm)
            MainForm->SetOpcClientConnected(connected);
    });
    opc.Start(UserSettings(), TheSystemClock());

    // Only the notification-area icon shows at start; preview windows closing
    // must not end the program.
    TaskvaneApplication::setQuitOnLastWindowClosed(false);
    TaskvaneApplication::setApplicationDisplayName(
        Localize(QStringLiteral("qr0657"), QStringLiteral("Планировщик")));
    const auto mainForm = std::make_unique<TMainForm>(ProgramEnvironment());
    MainForm = mainForm.get();
    MainForm->InvalidateNamespace = ::InvalidateNamespace;

    int exitCode = TaskvaneApplication::exec();
    // Clients still connected lose the program: the user may keep it running
    // (planning stays stopped, as the window's close left it). Ctrl+C in a
    // terminal asks nothing.
    while (!interrupted && OpcClientCount > 0 && !ConfirmEndWithOpcClients())
        exitCode = TaskvaneApplication::exec();

    // The window stopped planning when it closed; no run may outlive the tasks.
    MainForm->StopPlanning();
    // No client request may reach the tasks once they are freed.
    opc.Stop();
    FreeTaskLists();
    WriteLog(VersionRecord(Localize(QStringLiteral("qr0669"), QStringLiteral("Останов Taskvane"))));
    StopLog();
    return exitCode;
}
