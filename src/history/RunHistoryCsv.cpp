#include "RunHistoryCsv.h"

#include "LogRecord.h"

#include <QDateTime>
#include <QStringList>

namespace {

QString Field(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString Time(const std::optional<SystemTimePoint>& instant)
{
    if (!instant)
        return {};
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(instant->time_since_epoch()).count());
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace

QString RunsCsv(const std::vector<RunRecord>& runs,
                const std::map<qint64, DeliveryRecord>& deliveries, CsvControls controls)
{
    const auto text = [controls](const QString& field) {
        return Field(controls == CsvControls::Escaped ? EscapedControls(field) : field);
    };
    QString csv = QStringLiteral("task,requested_by,client,queued,started,ended,outcome,"
                                 "last_result,exit_code,error,command,files,user,delivery\r\n");
    for (const RunRecord& run : runs) {
        const std::optional<int> exitCode = run.outcome.ExitCode();
        const auto delivery = deliveries.find(run.id);
        const QStringList fields{
            text(run.task),
            RequesterName(run.requester),
            text(run.client),
            Time(run.queued),
            Time(run.started),
            Time(run.ended),
            OutcomeName(run.outcome.Kind()),
            QString::number(run.outcome.LastResult()),
            exitCode ? QString::number(*exitCode) : QString(),
            text(run.outcome.Reason()),
            text(run.command),
            text(run.files.join(u'\n')),
            text(run.user),
            delivery == deliveries.end() ? QString() : text(DeliveryCell(delivery->second)),
        };
        csv += fields.join(u',') + QStringLiteral("\r\n");
    }
    return csv;
}
