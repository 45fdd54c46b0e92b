#pragma once

#include "DeliveryHistory.h"
#include "RunHistory.h"

#include <QAbstractTableModel>
#include <QString>
#include <map>
#include <vector>

// The runs a query finds in the history, as a table read page by page: the
// first page when the query is set, each next one when a view scrolls to
// the end (fetchMore), so that a long history opens at once. Each run's mail
// is read with its page from the deliveries beside the runs.
class RunHistoryModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int PageSize = 100;

    enum Column { Queued, Started, Ended, Requester, Outcome, Mail, Command, ColumnCount };

    // history and deliveries: open for reading, for as long as the model lives.
    RunHistoryModel(RunHistory& history, DeliveryHistory& deliveries, QObject* parent = nullptr);

    // Starts over with the query's first page; its limit and offset are the model's.
    void SetQuery(const RunQuery& query);
    const RunQuery& Query() const { return query_; }
    const RunRecord& Run(int row) const { return runs_.at(static_cast<std::size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // The history could not be read; what was read so far stays.
    void ReadFailed(const QString& error);

private:
    QVariant MailData(const RunRecord& run, int role) const;

    RunHistory& history_;
    DeliveryHistory& deliveryHistory_;
    RunQuery query_;
    std::vector<RunRecord> runs_;
    std::map<qint64, DeliveryRecord> deliveries_; // of the runs read, by run id
    bool complete_ = true;
};
