#pragma once

#include "RunHistory.h"

#include <QAbstractTableModel>
#include <QString>
#include <vector>

// The runs a query finds in the history, as a table read page by page: the
// first page when the query is set, each next one when a view scrolls to
// the end (fetchMore), so that a long history opens at once.
class RunHistoryModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int PageSize = 100;

    enum Column { Queued, Started, Ended, Requester, Outcome, Command, ColumnCount };

    // history: open for reading, for as long as the model lives.
    explicit RunHistoryModel(RunHistory& history, QObject* parent = nullptr);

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
    RunHistory& history_;
    RunQuery query_;
    std::vector<RunRecord> runs_;
    bool complete_ = true;
};
