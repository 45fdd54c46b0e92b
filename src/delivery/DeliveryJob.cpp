#include "DeliveryJob.h"

#include "LaunchTask.h"
#include "RunPlaceholderText.h"
#include "RunPlaceholders.h"
#include "RunRecord.h"
#include "ShiftTable.h"
#include "TfrxResources.h"

#include <QDateTime>

namespace {

const QString OutcomePlaceholder = QStringLiteral("{outcome}");

QString OutcomeWords(const RunRecord& run)
{
    return run.outcome.Succeeded()
               ? Localize(QStringLiteral("qr1229"), QStringLiteral("выполнен успешно"))
               : run.outcome.StatusText();
}

QDateTime LocalTime(SystemTimePoint instant)
{
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count());
}

// Where "{outcome}" stands as a placeholder: not after an odd number of "{",
// which makes it a brace and a text.
QList<qsizetype> OutcomePlaces(const QString& text)
{
    QList<qsizetype> places;
    for (qsizetype at = text.indexOf(OutcomePlaceholder); at >= 0;
         at = text.indexOf(OutcomePlaceholder, at + 1)) {
        qsizetype braces = 0;
        while (at - braces > 0 && text[at - braces - 1] == u'{')
            ++braces;
        if (braces % 2 == 0)
            places << at;
    }
    return places;
}

} // namespace

QString FillMailText(const QString& text, const TLaunchTask& task, const RunRecord& run,
                     const ShiftTable& shifts)
{
    RunPlaceholders placeholders(LocalTime(run.started.value_or(run.queued)), shifts, task.Name());
    for (qsizetype i = 0; i < task.ParamKeys.size(); ++i)
        placeholders.SetParameter(task.ParamKeys[i], task.ParamValues.value(i));
    try {
        QString filled;
        qsizetype from = 0;
        for (const qsizetype at : OutcomePlaces(text)) {
            filled +=
                placeholders.Fill(QStringView(text).sliced(from, at - from)) + OutcomeWords(run);
            from = at + OutcomePlaceholder.size();
        }
        return filled + placeholders.Fill(QStringView(text).sliced(from));
    } catch (const PlaceholderError& error) {
        return text + QStringLiteral(" (") + error.Message() + u')';
    }
}

std::optional<DeliveryJob> MakeDeliveryJob(const TLaunchTask& task, const RunRecord& run,
                                           const ShiftTable& shifts)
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
                    FillMailText(subject, task, run, shifts),
                    FillMailText(body, task, run, shifts),
                    {}};
    if (succeeded)
        job.files = run.files;
    else
        job.body += QStringLiteral("\n\n") + run.outcome.Reason();
    return job;
}
