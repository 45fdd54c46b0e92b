#include "HistoryCommand.h"

#include "AdminConsole.h"
#include "AdminErrors.h"
#include "Clock.h"
#include "LogRecord.h"
#include "MomentText.h"
#include "RunHistory.h"
#include "RunHistoryCsv.h"

#include <QFile>

namespace {

QString Requester(const RunRecord& run)
{
    const QString name = RequesterName(run.requester);
    return run.client.isEmpty() ? name : name + u':' + run.client;
}

// Names and reasons come from clients and generators: escaped as the log
// does, none of them can clear the terminal or forge a line.
QString Line(const RunRecord& run)
{
    return QStringList{MomentText(ToLocalDateTime(run.queued)),
                       EscapedControls(run.task),
                       OutcomeName(run.outcome.Kind()),
                       QString::number(run.outcome.LastResult()),
                       EscapedControls(Requester(run)),
                       EscapedControls(run.files.join(QStringLiteral("; "))),
                       EscapedControls(run.outcome.Reason())}
        .join(u'\t');
}

} // namespace

void HistoryCommand(const QString& path, const HistoryFilter& filter, bool csv,
                    AdminConsole& console)
{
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
    if (csv) {
        console.out << RunsCsv(runs, CsvControls::Escaped);
        return;
    }
    for (const RunRecord& run : runs)
        console.out << Line(run) << u'\n';
}

std::optional<SystemTimePoint> ParseSince(const QString& text)
{
    const std::optional<TDateTime> moment =
        ParseMoment(text.size() == 10 ? text + QStringLiteral(" 00:00:00") : text);
    if (!moment)
        return std::nullopt;
    return FromLocalDateTime(*moment);
}
