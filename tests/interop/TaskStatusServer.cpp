// An OPC UA server over the real item server and one real task "Задача 1",
// for the interoperability test of the run status items:
//   task_status_server <port> [<exit code of every run>]
// It plays the planning thread's part at each 100 ms tick: a task that is
// due (a client wrote Execute) is queued, at the next tick it runs, at the
// one after it ends with the given exit code (a failure's reason is
// "template missing"). It prints "listening <port>" once it accepts
// connections, then "event due <session name>" when a write made the task due.

#include "FileSettingsStore.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "OpcUaServer.h"
#include "OpcUaSettings.h"
#include "Planner.h"
#include "PlannerItems.h"
#include "TagsList.h"
#include "TaskvaneOpc.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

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

    TagsList = new TTagsList(false);
    TasksList = new TLaunchTasksList(true);
    // A Planner that never plans: its task is published and takes the
    // clients' writes, and the tick below plays its planning thread.
    QTemporaryDir programFolder;
    FileSettingsStore programSettings(programFolder.filePath(QStringLiteral("registry")));
    std::optional<Planner> planner(
        std::in_place, *TasksList,
        PlannerEnvironment{programFolder.path(), &programSettings, programFolder.path()});
    auto added = std::make_unique<TLaunchTask>();
    added->interval = IntervalNone;
    TLaunchTask* task = added.get();
    planner->AddTask(std::move(added));
    std::optional<PlannerItems> published(std::in_place, *planner, *TagsList);
    TaskvaneOpc items;
    const auto tell = [&] {
        emit planner->taskStatusChanged(task);
    };

    RunRecord run;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const SystemTimePoint now = TheSystemClock().Now();
        switch (task->RunStatus().state) {
        case TaskRunState::Idle:
            if (const auto request = task->DueRequest()) {
                run = RunRecord{};
                run.task = task->Name();
                run.queued = now;
                task->SetRunState(TaskRunState::Queued);
                tell();
                std::printf("event due %s\n", qPrintable(request->client));
                std::fflush(stdout);
            }
            break;
        case TaskRunState::Queued:
            run.started = now;
            task->SetRunState(TaskRunState::Running);
            tell();
            break;
        case TaskRunState::Running:
            run.ended = now;
            run.outcome = RunOutcome::Ended(exitCode, "template missing\n");
            task->RunFinished(run);
            tell();
            break;
        }
    });
    tick.start(100);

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
    published.reset();
    planner.reset();
    delete TasksList;
    delete TagsList;
    return result;
}
