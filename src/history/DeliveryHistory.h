#pragma once

#include "Clock.h"

#include <QSqlDatabase>
#include <QString>
#include <map>
#include <optional>
#include <vector>

struct DeliveryRecord;

// Where a run's mail stands.
enum class DeliveryState {
    Pending, // waiting for its next attempt
    Sent,
    Failed, // given up; the reply says why
};

// "pending", "sent", "failed"; a run without a row was not asked to mail.
QString DeliveryStateName(DeliveryState state);
std::optional<DeliveryState> DeliveryStateFromName(const QString& name);

// The run's mail as the history's texts show it: "sent", "pending", or
// "failed (reply)".
QString DeliveryCell(const DeliveryRecord& record);

// The mail of one run, as the history keeps it beside the run.
struct DeliveryRecord {
    qint64 run = 0; // the run's id in the history
    QString task = {};
    QString recipients = {};
    DeliveryState state = DeliveryState::Pending;
    int attempts = 0;
    QString reply = {}; // the server's reply to the last attempt
    SystemTimePoint updated = {};

    bool operator==(const DeliveryRecord&) const = default;
};

// Deletes the deliveries whose run the history no longer holds, in the run
// history's own connection (RunHistory's pruning); a database without the
// table has none. False with error when they cannot be deleted.
bool DeleteDeliveriesOfRunsGone(const QSqlDatabase& database, QString& error);

// The table "deliveries" of the run history's database, one row per run
// that was to be mailed, keyed by the run's id. An object belongs to the
// thread that opens it, like RunHistory.
class DeliveryHistory {
public:
    explicit DeliveryHistory(QString path);
    ~DeliveryHistory();
    DeliveryHistory(const DeliveryHistory&) = delete;
    DeliveryHistory& operator=(const DeliveryHistory&) = delete;

    // Opens the file and makes the table when missing; false with LastError().
    bool Open();
    // Opens an existing file only to read; false with LastError() when it is
    // missing or cannot be read.
    bool OpenExisting();

    // Replaces the run's row; false with LastError() when it cannot.
    bool Record(const DeliveryRecord& record);
    // The rows of these runs; a history without the table has none. Throws
    // std::runtime_error with the database's message when they cannot be read.
    std::map<qint64, DeliveryRecord> ForRuns(const std::vector<qint64>& runs);

    QString LastError() const { return lastError_; }

private:
    bool Connect();
    bool HasTable();

    QString path_;
    QString connectionName_;
    QSqlDatabase database_;
    QString lastError_;
};
