/*
 * Reads the runs from the history database, matches each to its mail delivery record by run id,
 * filters them and prints them as tab-separated lines or as CSV. HistoryCommand opens RunHistory
 * only when the file exists, so a missing file gives a warning and an empty listing instead of an
 * error. Deliveries then opens the same file through DeliveryHistory, and only when some run
 * passed the filter. The one delivery map serves the delivery-failed filter, the CSV writer and
 * the line printer alike. ParseSince turns the --since text into the time point that HistoryFilter
 * carries.
 */
#include "HistoryCommand.h"

#include "AdminConsole.h"
#include "AdminErrors.h"
#include "Clock.h"
#include "DeliveryHistory.h"
#include "LogRecord.h"
#include "MomentText.h"
#include "RunHistory.h"
#include "RunHistoryCsv.h"

#include <QFile>

namespace {

// Who asked for the run, with ":client" appended only when the run names a client; with an empty
// client the bare requester name is returned.
QString Requester(const RunRecord& run)
{
    const QString name = RequesterName(run.requester);
    return run.client.isEmpty() ? name : name + u':' + run.client;
}

// "-" for a run that mailed nobody.
QString Delivery(const std::optional<DeliveryRecord>& delivery)
{
    return delivery ? DeliveryCell(*delivery) : QStringLiteral("-");
}

// Names, reasons and mail servers' replies come from clients, generators and
// servers: escaped as the log does, none of them can clear the terminal or
// forge a line.
QString Line(const RunRecord& run, const std::optional<DeliveryRecord>& delivery)
{
    // One field per tab, in this order; the run's files are joined with "; " so that they fill a
    // single field.
    return QStringList{MomentText(ToLocalDateTime(run.queued)),
                       EscapedControls(run.task),
                       OutcomeName(run.outcome.Kind()),
                       QString::number(run.outcome.LastResult()),
                       EscapedControls(Requester(run)),
                       EscapedControls(run.files.join(QStringLiteral("; "))),
                       EscapedControls(Delivery(delivery)),
                       EscapedControls(run.outcome.Reason())}
        .join(u'\t');
}

// Opens the history file a second time, as a delivery store, and fetches the deliveries of just
// these runs, keyed by run id. A file that cannot be opened and a std::runtime_error from the
// lookup both end as the same CommandFailure message.
std::map<qint64, DeliveryRecord> Deliveries(const QString& path, const std::vector<RunRecord>& runs)
{
    DeliveryHistory deliveries(path);
    if (!deliveries.OpenExisting())
        throw CommandFailure(
            QStringLiteral("cannot read the run history %1: %2").arg(path, deliveries.LastError()));
    try {
        return deliveries.ForRuns(RunIds(runs));
    } catch (const std::runtime_error& error) {
        throw CommandFailure(QStringLiteral("cannot read the run history %1: %2")
                                 .arg(path, QString::fromUtf8(error.what())));
    }
}

} // namespace

void HistoryCommand(const QString& path, const HistoryFilter& filter, bool csv,
                    AdminConsole& console)
{
    // Stays empty when there is no file, which also skips the delivery lookup below.
    std::vector<RunRecord> runs;
    if (QFile::exists(path)) {
        RunHistory history(path, TheSystemClock());
        if (!history.OpenExisting())
            throw CommandFailure(QStringLiteral("cannot read the run history %1: %2")
                                     .arg(path, history.LastError()));
        runs =
            history.Runs({.task = filter.task, .outcome = filter.outcome, .since = filter.since});
    } else {
        console.Warn(QStringLiteral("no run history yet: %1").arg(path));
    }
    // With no runs the file is not opened a second time, so an empty filter result never fails on
    // the delivery store.
    const std::map<qint64, DeliveryRecord> deliveries =
        runs.empty() ? std::map<qint64, DeliveryRecord>() : Deliveries(path, runs);
    const auto delivery = [&deliveries](const RunRecord& run) -> std::optional<DeliveryRecord> {
        const auto found = deliveries.find(run.id);
        return found == deliveries.end() ? std::nullopt : std::optional(found->second);
    };
    // Keeps only the runs that have a delivery record in state Failed; a run that mailed nobody is
    // dropped as well.
    if (filter.deliveryFailed) {
        std::erase_if(runs, [&delivery](const RunRecord& run) {
            const std::optional<DeliveryRecord> mail = delivery(run);
            return !mail || mail->state != DeliveryState::Failed;
        });
    }
    // The CSV writer gets the whole map rather than per-run lookups, and its controls are escaped
    // too.
    if (csv) {
        console.out << RunsCsv(runs, deliveries, CsvControls::Escaped);
        return;
    }
    for (const RunRecord& run : runs)
        console.out << Line(run, delivery(run)) << u'\n';
}

// A text of 10 characters is taken as a bare "dd.MM.yyyy" and gets " 00:00:00" appended. Any other
// length goes to ParseMoment unchanged and is refused there unless it has the full form.
std::optional<SystemTimePoint> ParseSince(const QString& text)
{
    const std::optional<TDateTime> moment =
        ParseMoment(text.size() == 10 ? text + QStringLiteral(" 00:00:00") : text);
    if (!moment)
        return std::nullopt;
    return FromLocalDateTime(*moment);
}
