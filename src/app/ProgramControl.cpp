#include "ProgramControl.h"

#include "ControlRequests.h"
#include "ControlServer.h"
#include "Log.h"
#include "Planner.h"
#include "StatusAnswer.h"
#include "TfrxResources.h"

ProgramControl::ProgramControl(const Planner& planner, InstanceHolder self, Reload reload,
                               QObject* parent)
    : QObject(parent), planner_(planner), self_(std::move(self)), reload_(std::move(reload)),
      server_(
          new ControlServer([this](const QByteArray& request) { return Answer(request); }, this))
{}

void ProgramControl::Listen(const QString& path)
{
    if (const QString problem = server_->Listen(path); !problem.isEmpty())
        WriteLog(QStringLiteral("%1: %2").arg(
            Localize(QStringLiteral("qr1044"),
                     QStringLiteral("Канал управления для taskvane-admin не открыт")),
            problem));
}

QByteArray ProgramControl::Answer(const QByteArray& request)
{
    if (request == StatusRequest)
        return StatusAnswer(self_, planner_.Snapshot());
    if (request == ReloadRequest) {
        if (reload_)
            return reload_();
        return FailedAnswer(QStringLiteral("the desktop program reads its configuration file "
                                           "from its window"));
    }
    return FailedAnswer(
        QStringLiteral("unknown request \"%1\"").arg(QString::fromUtf8(request.left(40))));
}
