#include "RunHistoryModel.h"

#include "DateTimeFormat.h"
#include "FormIcons.h"
#include "RunStatusText.h"
#include "TfrxResources.h"

#include <stdexcept>
#include <utility>

namespace {

QString Text(const char* key, const char* defaultText)
{
    return Localize(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

QString Time(const std::optional<SystemTimePoint>& instant)
{
    return instant ? DateTimeToStr(ToLocalDateTime(*instant)) : QString();
}

// The outcome with its exit code and, after a colon, its reason.
QString OutcomeCell(const RunOutcome& outcome)
{
    const QString summary = OutcomeSummary(outcome.Kind(), outcome.ExitCode());
    return outcome.Reason().isEmpty() ? summary : summary + QStringLiteral(": ") + outcome.Reason();
}

// The mail column's short text; a run that mailed nobody shows nothing.
QString MailText(DeliveryState state)
{
    switch (state) {
    case DeliveryState::Sent:
        return Text("qr1252", "отправлено");
    case DeliveryState::Pending:
        return Text("qr1253", "ждет отправки");
    case DeliveryState::Failed:
        return Text("qr1254", "не доставлено");
    }
    return {};
}

} // namespace

RunHistoryModel::RunHistoryModel(RunHistory& history, DeliveryHistory& deliveries, QObject* parent)
    : QAbstractTableModel(parent), history_(history), deliveryHistory_(deliveries)
{}

void RunHistoryModel::SetQuery(const RunQuery& query)
{
    beginResetModel();
    query_ = query;
    query_.limit = PageSize;
    query_.offset = 0;
    runs_.clear();
    deliveries_.clear();
    complete_ = false;
    endResetModel();
    fetchMore({});
}

int RunHistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(runs_.size());
}

int RunHistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RunHistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RunRecord& run = Run(index.row());
    if (index.column() == Mail)
        return MailData(run, role);
    // Every cell's whole text is its tooltip, for a column narrower than it.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        case Queued:
            return Time(run.queued);
        case Started:
            return Time(run.started);
        case Ended:
            return Time(run.ended);
        case Requester:
            return RequesterText(run.requester, run.client, run.user);
        case Outcome:
            return OutcomeCell(run.outcome);
        case Command:
            return run.command;
        default:
            break;
        }
    }
    if (role == Qt::DecorationRole && index.column() == Outcome)
        return OutcomeIcon(run.outcome.Kind());
    return {};
}

QVariant RunHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case Queued:
        return Text("qr0870", "Поставлена в очередь");
    case Started:
        return Text("qr0871", "Начата");
    case Ended:
        // The time the task list shows for a task's last run.
        return Text("qr0659", "Время выполнения");
    case Requester:
        return Text("qr0872", "Кто запросил");
    case Outcome:
        return Text("qr0860", "Состояние");
    case Mail:
        return Text("qr1251", "Почта");
    case Command:
        return Text("qr0875", "Команда");
    default:
        return {};
    }
}

QVariant RunHistoryModel::MailData(const RunRecord& run, int role) const
{
    const auto found = deliveries_.find(run.id);
    if (found == deliveries_.end())
        return {};
    const DeliveryRecord& delivery = found->second;
    if (role == Qt::DisplayRole)
        return MailText(delivery.state);
    // The server's reply says why it was given up or is tried again.
    if (role == Qt::ToolTipRole)
        return delivery.reply.isEmpty() ? MailText(delivery.state) : delivery.reply;
    if (role == Qt::DecorationRole && delivery.state == DeliveryState::Failed)
        return OutcomeIcon(RunOutcomeKind::Failed);
    return {};
}

bool RunHistoryModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !complete_;
}

void RunHistoryModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    RunQuery page = query_;
    page.offset = static_cast<int>(runs_.size());
    std::vector<RunRecord> runs;
    try {
        runs = history_.Runs(page);
    } catch (const std::runtime_error& error) {
        complete_ = true;
        emit ReadFailed(QString::fromStdString(error.what()));
        return;
    }
    complete_ = static_cast<int>(runs.size()) < PageSize;
    // Runs recorded since the last page moved the rest down: what is shown already is left out.
    if (!runs_.empty()) {
        const RunRecord& last = runs_.back();
        std::erase_if(runs, [&last](const RunRecord& run) {
            return std::pair(run.queued, run.id) >= std::pair(last.queued, last.id);
        });
    }
    if (runs.empty())
        return;
    try {
        deliveries_.merge(deliveryHistory_.ForRuns(RunIds(runs)));
    } catch (const std::runtime_error& error) {
        // The runs are worth showing without their mail.
        emit ReadFailed(QString::fromStdString(error.what()));
    }
    const int first = static_cast<int>(runs_.size());
    beginInsertRows({}, first, first + static_cast<int>(runs.size()) - 1);
    runs_.insert(runs_.end(), std::make_move_iterator(runs.begin()),
                 std::make_move_iterator(runs.end()));
    endInsertRows();
}
