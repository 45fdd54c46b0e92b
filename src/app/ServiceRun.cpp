#include "ServiceRun.h"

#include "ConfigurationFile.h"
#include "LaunchTasksList.h"
#include "Log.h"
#include "Planner.h"
#include "ServiceNotifier.h"
#include "SessionSignals.h"
#include "StatusAnswer.h"
#include "TfrxResources.h"

ServiceRun::ServiceRun(Planner& planner, SessionSignals& sessionSignals, QObject* parent)
    : QObject(parent), planner_(planner), notifier_(new ServiceNotifier(this))
{
    connect(&sessionSignals, &SessionSignals::ReloadRequested, this,
            [this] { Reload(QStringLiteral("SIGHUP")); });
    for (const auto change :
         {&Planner::planningStarted, &Planner::planningStopped, &Planner::tasksChanged})
        connect(&planner_, change, this, &ServiceRun::UpdateStatus);
    connect(&planner_, &Planner::taskStatusChanged, this, &ServiceRun::UpdateStatus);
}

void ServiceRun::Ready()
{
    notifier_->Ready(ServiceStatusLine(planner_.Snapshot()));
    notifier_->StartWatchdog();
}

void ServiceRun::Stopping()
{
    notifier_->Stopping();
}

QByteArray ServiceRun::Reload(const QString& requester)
{
    WriteLog(QStringLiteral("%1: %2").arg(
        Localize(QStringLiteral("qr1045"),
                 QStringLiteral("Файл конфигурации перечитывается по запросу")),
        requester));
    notifier_->Reloading();
    const ConfigurationLoadReport report = planner_.ReloadConfiguration();
    const int tasks = planner_.Tasks().Count();
    QByteArray answer;
    if (!report.fileExists) {
        // Reading it has logged that it is missing; the list is empty, as at a start without it.
        answer = OkAnswer(
            QStringLiteral("%1 does not exist: no tasks\n").arg(planner_.ConfigurationFile()));
    } else if (!report.fileRead) {
        // The Planner has logged why the file was not read and that the tasks stay.
        answer = FailedAnswer(QStringLiteral("the configuration file was not read, the %1 "
                                             "running tasks are kept: %2")
                                  .arg(tasks)
                                  .arg(report.error));
    } else {
        WriteLog(QStringLiteral("%1: %2").arg(
            Localize(QStringLiteral("qr1046"),
                     QStringLiteral("Файл конфигурации перечитан, задач")),
            QString::number(tasks)));
        answer = OkAnswer(
            QStringLiteral("%1 tasks read from %2\n").arg(tasks).arg(planner_.ConfigurationFile()));
    }
    notifier_->Ready(ServiceStatusLine(planner_.Snapshot()));
    return answer;
}

void ServiceRun::UpdateStatus()
{
    notifier_->Status(ServiceStatusLine(planner_.Snapshot()));
}
