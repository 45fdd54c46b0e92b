#include "ClientFiles.h"
#include "Clock.h"
#include "ConfigurationFile.h"
#include "CrashReporter.h"
#include "FileSettingsStore.h"
#include "HeapReuse.h"
#include "InstanceHolder.h"
#include "Languages.h"
#include "LaunchTasksList.h"
#include "Log.h"
#include "MailDelivery.h"
#include "MainForm.h"
#include "MessageBoxes.h"
#include "OpcClientsWarning.h"
#include "OpcServerModule.h"
#include "Planner.h"
#include "PlannerItems.h"
#include "PrivateFiles.h"
#include "ProcessTree.h"
#include "ProgramControl.h"
#include "ProgramFolder.h"
#include "QtTranslations.h"
#include "RegionalFormats.h"
#include "RunCgroup.h"
#include "SecondCopy.h"
#include "ServiceRun.h"
#include "SessionSignals.h"
#include "ShowResult.h"
#include "SingleInstanceLock.h"
#include "TagsList.h"
#include "TaskvaneApplication.h"
#include "TfrxResources.h"
#include "VersionInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

QString VersionRecord(const QString& text)
{
    return QStringLiteral("%1 (%2)").arg(text, ExeVersionInfo().GetFileVersion());
}

// Freed after the Planner and its items, which refer to both.
void FreeTaskLists()
{
    delete TasksList;
    TasksList = nullptr;
    delete TagsList;
    TagsList = nullptr;
}

// A failure the user must know of before anything runs: on standard error
// for a terminal or a service log, and in a message box for the desktop.
QString SchedulerTitle()
{
    return Localize(QStringLiteral("qr0657"), QStringLiteral("Планировщик"));
}

void ReportAtStart(const QString& message, ProgramMode mode)
{
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (mode == ProgramMode::Desktop)
        TMessageBoxes::ShowError(nullptr, SchedulerTitle(), message);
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
            folder.filePath(QStringLiteral("history.sqlite")),
            FileSettingsStore::DefaultRoot()};
}

// The session really ends: the window agrees, and the process ends at once
// without the orderly shutdown; what is logged so far is written, and the
// single-instance lock goes with the process.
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
    KeepFreedHeapForReuse();
    QStringList arguments;
    try {
        // Before anything looks at the program folder; the report generator inherits it.
        QStringList given;
        for (int i = 1; i < argc; ++i)
            given << QString::fromLocal8Bit(argv[i]);
        arguments = ApplyProgramFolderOption(given);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "taskvane: %s\n", error.what());
        return 2;
    }
    const ProgramMode mode = arguments.removeAll(QStringLiteral("--service")) > 0
                                 ? ProgramMode::Service
                                 : ProgramMode::Desktop;
    const bool service = mode == ProgramMode::Service;
    // The OPC server's vendor and description texts are taken before any
    // language is loaded; it listens from the registration step on.
    OpcServerModule opc;
    // Held until the process ends; a second copy leaves before touching
    // anything, saying only on standard error who holds the lock.
    SingleInstanceLock instance(QStringLiteral("tkvn"));
    if (!instance.TryAcquire()) {
        if (instance.Problem().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(HeldByText(instance)));
            // The service manager is to know that this start failed.
            return service ? EXIT_FAILURE : EXIT_SUCCESS;
        }
        std::fprintf(stderr, "cannot take the lock: %s\n", qPrintable(instance.Problem()));
        return EXIT_FAILURE;
    }
    const InstanceHolder self{::getpid(), mode, ProgramFolder()};
    instance.Publish(self.ToRecord());

    CrashReporter::Install(QDir(ProgramFolder()).filePath(QStringLiteral("logs")));
    // The service has no Gui application at all, so it never opens a display,
    // whatever $DISPLAY or $WAYLAND_DISPLAY say.
    const std::unique_ptr<QCoreApplication> application =
        service ? std::unique_ptr<QCoreApplication>(
                      std::make_unique<TaskvaneServiceApplication>(argc, argv))
                : std::make_unique<TaskvaneApplication>(argc, argv);
    // Before anything is logged, so that a signal sent once the run shows in the log is handled.
    SessionSignals session(service ? SignalMeaning::Service : SignalMeaning::Desktop);
    bool orderlyEnd = false;
    std::unique_ptr<Planner> planner;
    QObject::connect(&session, &SessionSignals::OrderlyEndRequested, [&orderlyEnd, &planner] {
        orderlyEnd = true;
        if (planner)
            planner->StopPlanning();
        SessionSignals::QuitEventLoop();
    });
    // The session manager's question before a logout (commitDataRequest) may
    // still be cancelled by the user: only the session's real end ends the run here.
    QObject::connect(&session, &SessionSignals::SessionEnding, EndWithTheSession);

    // Defaults in place of settings that exist would listen where the
    // administrator did not want and encrypt with another key.
    try {
        CheckUserSettingsReadable();
    } catch (const std::runtime_error& error) {
        ReportAtStart(
            QStringLiteral("%1: %2").arg(
                Localize(QStringLiteral("qr0783"), QStringLiteral("Настройки не читаются")),
                QString::fromLocal8Bit(error.what())),
            mode);
        return EXIT_FAILURE;
    }
    const LanguageLoadResult language = LoadLanguage();
    InstallQtTranslations(QtTextsLocale(language));
    // The log file's name carries the date in the short date format set here.
    ApplyRegionalFormats();
    const QString logFailure = StartLog();
    WriteLog(VersionRecord(Localize(QStringLiteral("qr0668"), QStringLiteral("Запуск Taskvane"))));
    if (service)
        WriteLog(Localize(QStringLiteral("qr1047"),
                          QStringLiteral("Работа в режиме службы: без окна и значка")));
    // The language was chosen before the log could take its record.
    if (!language.error.isEmpty())
        WriteLog(LanguageRefusalRecord(language));
    // The program runs on without a trace, but not without a word; the box
    // waits for nobody, so an unattended computer still runs its reports.
    if (!logFailure.isEmpty()) {
        const QString text = LogFailureText(logFailure);
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    if (!logFailure.isEmpty() && !service) {
        auto* box = new QMessageBox(QMessageBox::Critical, SchedulerTitle(),
                                    LogFailureText(logFailure), QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    }
    for (const QString& path : TightenPrivateFiles(PrivatePaths()))
        WriteLog(QStringLiteral("%1: %2").arg(
            Localize(QStringLiteral("qr0741"), QStringLiteral("Доступ оставлен только владельцу")),
            path));

    // The report generator's descendants stay ours to find and kill when it
    // overruns, also those that left its session; without it they may escape.
    QString subreaperError;
    if (!BecomeChildSubreaper(&subreaperError))
        WriteLog(QStringLiteral("%1: %2").arg(
            Localize(QStringLiteral("qr0842"),
                     QStringLiteral("Процессы, оставленные Docvane, не будут найдены")),
            subreaperError));
    // Where the system gives one, each run gets a cgroup that an overrun kills whole.
    const QString runCgroups = RunCgroup::DelegatedParent();
    WriteLog(runCgroups.isEmpty()
                 ? Localize(QStringLiteral("qr0961"),
                            QStringLiteral("Docvane при превышении времени завершается обходом "
                                           "дочерних процессов"))
                 : QStringLiteral("%1: %2").arg(
                       Localize(QStringLiteral("qr0962"),
                                QStringLiteral("Docvane запускается в отдельной cgroup внутри")),
                       runCgroups));

    // The task list and the items OPC clients see of it.
    TagsList = new TTagsList(false);
    TasksList = new TLaunchTasksList(true);

    // The registration step: "/regserver" and "/unregserver" end the program here.
    try {
        if (UpdateOpcServerRegistration(OpcServerStartModeOf(arguments), UserSettings(),
                                        opc.Registration(UserSettings()))) {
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
    // Read at every write, so that the administrator's folders count at once.
    opc.ItemServer().SetFileGuard([](ClientFileUse use, const QString& path) {
        return TasksList && ClientMayUse(use, path, UserSettings(), *TasksList, ProcessPlaces());
    });
    opc.Start(UserSettings(), TheSystemClock());

    if (!service) {
        // Only the notification-area icon shows at start; preview windows
        // closing must not end the program.
        TaskvaneApplication::setQuitOnLastWindowClosed(false);
        TaskvaneApplication::setApplicationDisplayName(
            Localize(QStringLiteral("qr0657"), QStringLiteral("Планировщик")));
    }
    // A service shows no result: nobody would see it.
    planner = std::make_unique<Planner>(
        *TasksList, PlannerEnvironment{ProgramFolder(), &UserSettings(),
                                       QFileInfo(ExecutablePath()).absolutePath(),
                                       service ? ResultPresenter() : ResultPresenter(ShowResult)});
    // Goes with the Planner whose tasks it publishes.
    new PlannerItems(*planner, *TagsList, TheSystemClock(), planner.get());
    QObject::connect(planner.get(), &Planner::tasksChanged, &::InvalidateNamespace);
    // Mails the runs' results on a thread of its own, in either mode.
    auto mailDelivery = std::make_unique<MailDelivery>(*planner, ProgramFolder(), UserSettings());
    std::unique_ptr<ServiceRun> serviceRun;
    std::unique_ptr<TMainForm> mainForm;
    if (service) {
        serviceRun = std::make_unique<ServiceRun>(*planner, session);
    } else {
        mainForm = std::make_unique<TMainForm>(*planner, ProgramEnvironment());
        MainForm = mainForm.get();
    }
    planner->Start();
    // The desktop program answers the admin tool's status, and reads its
    // configuration anew only from its window, which may hold edits.
    auto control = std::make_unique<ProgramControl>(
        *planner, self,
        service ? ProgramControl::Reload([&serviceRun] {
            return serviceRun->Reload(QStringLiteral("taskvane-admin reload"));
        })
                : ProgramControl::Reload());
    control->Listen(instance.ControlSocketPath());
    if (serviceRun)
        serviceRun->Ready();

    int exitCode = QCoreApplication::exec();
    // Clients still connected lose the program: the user may keep it running
    // (planning stays stopped, as the window's close left it). Ctrl+C in a
    // terminal or its closing asks nothing, and neither does the service
    // manager's stop.
    while (!service && !orderlyEnd && OpcClientCount > 0 && !ConfirmEndWithOpcClients())
        exitCode = QCoreApplication::exec();
    if (serviceRun)
        serviceRun->Stopping();

    // The window stopped planning when it closed; no run may outlive the tasks.
    planner->StopPlanning();
    // No client request may reach the tasks once they are freed.
    opc.Stop();
    // The Planner's listeners, the Planner, then the tasks they refer to.
    control.reset();
    serviceRun.reset();
    MainForm = nullptr;
    mainForm.reset();
    // Messages still waiting stay in the queue file for the next start.
    mailDelivery.reset();
    planner.reset();
    FreeTaskLists();
    WriteLog(VersionRecord(Localize(QStringLiteral("qr0669"), QStringLiteral("Останов Taskvane"))));
    StopLog();
    return exitCode;
}
