// An OPC UA server over the real item server and the real Planner with one
// task "Задача 1", for the interoperability test of the run status items:
//   task_status_server <port> [<exit code of every run>]
// Planning is on; the report generator is a stand-in that ends with the given
// exit code after a fifth of a second, saying "template missing". It prints
// "listening <port>" once it accepts connections, then "event due <session
// name>" when a run a client commanded has ended.

#include "FileSettingsStore.h"
#include "GeneratorCommand.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "OpcUaServer.h"
#include "OpcUaSettings.h"
#include "Planner.h"
#include "PlannerItems.h"
#include "TagsList.h"
#include "TaskvaneOpc.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

// The stand-in generator in folder, ending every run with exitCode.
bool WriteGenerator(const QString& folder, int exitCode)
{
    QFile file(QDir(folder).filePath(GeneratorProgramName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral("#!/bin/sh\nsleep 0.2\necho 'template missing' >&2\nexit %1\n")
                   .arg(exitCode)
                   .toUtf8());
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                               QFileDevice::ExeOwner);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    bool ok = false;
    const quint16 port = arguments.value(1).toUShort(&ok);
    const int exitCode = arguments.value(2, QStringLiteral("0")).toInt();
    if (!ok) {
        std::fprintf(stderr, "usage: task_status_server <port> [<exit code>]\n");
        return EXIT_FAILURE;
    }
    QTemporaryDir programFolder;
    if (!WriteGenerator(programFolder.path(), exitCode)) {
        std::fprintf(stderr, "cannot write the stand-in generator\n");
        return EXIT_FAILURE;
    }

    TagsList = new TTagsList(false);
    TasksList = new TLaunchTasksList(true);
    FileSettingsStore programSettings(programFolder.filePath(QStringLiteral("registry")));
    std::optional<Planner> planner(
        std::in_place, *TasksList,
        PlannerEnvironment{programFolder.path(), &programSettings, programFolder.path()});
    auto added = std::make_unique<TLaunchTask>();
    added->interval = IntervalNone; // runs only when a client commands it
    added->path = programFolder.filePath(QStringLiteral("status.fr3"));
    planner->AddTask(std::move(added));
    std::optional<PlannerItems> published(std::in_place, *planner, *TagsList);
    QObject::connect(&*planner, &Planner::runFinished, [](TLaunchTask*, const RunRecord& run) {
        if (run.requester != RunRequester::OpcClient)
            return;
        std::printf("event due %s\n", qPrintable(run.client));
        std::fflush(stdout);
    });
    planner->StartPlanning();
    TaskvaneOpc items;

    std::optional<OpcUaServer> server;
    {
        QTemporaryDir settingsFolder;
        FileSettingsStore settings(settingsFolder.path());
        settings.WriteString(OpcUaSettingsKey, QStringLiteral("EndpointUrl"),
                             QStringLiteral("opc.tcp://127.0.0.1:%1").arg(port));
        // The test speaks None and anonymously.
        settings.WriteString(OpcUaSettingsKey, QStringLiteral("AllowNone"), QStringLiteral("1"));
        settings.WriteString(OpcUaSettingsKey, QStringLiteral("AllowAnonymous"),
                             QStringLiteral("operate"));
        server.emplace(items, settings, TheSystemClock(), UaServerConfig{}, QString());
    }
    if (!server->Start()) {
        std::fprintf(stderr, "cannot listen on port %u\n", port);
        return EXIT_FAILURE;
    }
    std::printf("listening %u\n", server->Port());
    std::fflush(stdout);
    const int result = QCoreApplication::exec();
    server.reset();
    planner->StopPlanning();
    published.reset();
    planner.reset();
    delete TasksList;
    delete TagsList;
    return result;
}
