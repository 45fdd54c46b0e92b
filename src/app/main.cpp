#include "CrashReporter.h"
#include "Languages.h"
#include "LaunchTasksList.h"
#include "Log.h"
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

namespace {

QString VersionRecord(const QString& text)
{
    return QStringLiteral("%1 (%2)").arg(text, ExeVersionInfo().GetFileVersion());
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
    QObject::connect(&session, &SessionSignals::InterruptRequested, &application,
                     &QCoreApplication::quit);
    // The session is ending: leave at once, without the orderly shutdown.
    QObject::connect(&session, &SessionSignals::SessionEnding, [] { std::_Exit(EXIT_SUCCESS); });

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

    // The OPC server and the main window take their places here, in that
    // order, as they come into being.

    const int exitCode = TaskvaneApplication::exec();

    // Freed tasks take their tags out of TagsList.
    delete TasksList;
    TasksList = nullptr;
    delete TagsList;
    TagsList = nullptr;
    WriteLog(VersionRecord(Localize(QStringLiteral("qr0669"), QStringLiteral("Останов Taskvane"))));
    StopLog();
    return exitCode;
}
