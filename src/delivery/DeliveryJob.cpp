#include "DeliveryJob.h"

#include "LaunchTask.h"
#include "RunRecord.h"
#include "TfrxResources.h"

namespace {

QString OutcomeWords(const RunRecord& run)
{
    return run.outcome.Succeeded()
               ? Localize(QStringLiteral("qr1229"), QStringLiteral("выполнен успешно"))
               : run.outcome.StatusText();
}

} // namespace

QString FillMailText(const QString& text, const TLaunchTask& task, const RunRecord& run)
{
    QString filled = text;
    filled.replace(QLatin1String("{outcome}"), OutcomeWords(run));
    filled.replace(QLatin1String("{task}"), task.Name());
    return filled;
}

std::optional<DeliveryJob> MakeDeliveryJob(const TLaunchTask& task, const RunRecord& run)
{
    const bool succeeded = run.outcome.Succeeded();
    if (!task.mail.Wanted(succeeded))
        return std::nullopt;
    const QString subject =
        task.mail.subject.isEmpty()
            ? Localize(QStringLiteral("qr1227"), QStringLiteral("Отчет «{task}»: {outcome}"))
            : task.mail.subject;
    const QString body =
        task.mail.body.isEmpty()
            ? Localize(QStringLiteral("qr1228"), QStringLiteral("Отчет «{task}» {outcome}."))
            : task.mail.body;
    DeliveryJob job{run.id,
                    task.Name(),
                    task.mail.recipients,
                    FillMailText(subject, task, run),
                    FillMailText(body, task, run),
                    {}};
    if (!succeeded)
        job.body += QStringLiteral("\n\n") + run.outcome.Reason();
    else if (task.export_ && !task.exportpath.isEmpty())
        job.files << task.exportpath;
    return job;
}
