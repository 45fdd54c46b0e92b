#pragma once

#include "Clock.h"
#include "RunRecord.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

// Which runs to read, newest first.
struct RunQuery {
    std::optional<QString> task = std::nullopt; // all tasks when absent
    std::optional<RunOutcomeKind> outcome = std::nullopt;
    std::optional<SystemTimePoint> since = std::nullopt; // queued at or after
    int limit = -1;                                      // all when negative
    int offset = 0;
};

// The run history: one row per run in an SQLite database in the program
// folder. An object belongs to the thread that opens it (a Qt SQL
// connection does); other threads open their own on the same file.
//
// The recording side never lets the history stop a run: a damaged file is
// moved aside and a new one started, and every other failure is logged and
// answered with false.
class RunHistory {
public:
    static constexpr int DefaultRetentionDays = 90;
    static QString FileName() { return QStringLiteral("history.sqlite"); }

    // retentionDays: rows queued longer ago are pruned; 0 keeps them all.
    RunHistory(QString path, const Clock& clock, int retentionDays = DefaultRetentionDays);
    ~RunHistory();
    RunHistory(const RunHistory&) = delete;
    RunHistory& operator=(const RunHistory&) = delete;

    // For recording: opens or creates the file, moves a damaged one aside
    // (logged) and starts anew, prunes. False (logged) when no database
    // can be had at all; Record then answers false.
    bool Open();
    // For reading only: opens an existing file as it is. False with
    // LastError() when it is missing or holds no run history.
    bool OpenExisting();

    // Adds the run and gives it its id; prunes when due. Cheap enough for
    // the planning thread.
    bool Record(RunRecord& run);

    // Deletes the rows older than the retention; answers how many went.
    int Prune();
    // Prunes when a day has passed since the last pruning.
    void PruneIfDue();

    // Throws std::runtime_error with the database's message when the runs
    // cannot be read.
    std::vector<RunRecord> Runs(const RunQuery& query);

    QString LastError() const { return lastError_; }
    // Where the last damaged file was moved; empty when none was.
    QString MovedAsideTo() const { return movedAsideTo_; }

private:
    bool Connect();
    bool Prepare();
    void Disconnect();
    bool Insert(RunRecord& run);
    // Moves the damaged file aside and starts a new one; logged.
    bool StartAnew();
    bool LogFailure(const QString& key, const QString& defaultText);

    QString path_;
    const Clock& clock_;
    int retentionDays_;
    QString connectionName_;
    QSqlDatabase database_;
    std::optional<QSqlQuery> insert_; // set while a database is open for recording
    bool damaged_ = false;
    SystemTimePoint nextPrune_{};
    QString lastError_;
    QString movedAsideTo_;
};
