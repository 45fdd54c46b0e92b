#pragma once

#include "Clock.h"
#include "RunRecord.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <chrono>
#include <deque>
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
// moved aside and a new one started. A run that cannot be written now (the
// file is locked by another process, cannot be opened, or is a symbolic link,
// which is never followed) is kept in memory and written before the next one
// or by RetryPending; past maxPendingRuns the oldest kept runs give way. The
// first failure of a spell, the first run given up and the catching up are
// logged once each.
class RunHistory {
public:
    static constexpr int DefaultRetentionDays = 90;
    static constexpr std::size_t DefaultMaxPendingRuns = 10'000;
    static constexpr std::chrono::seconds RetryInterval{10};
    static QString FileName() { return QStringLiteral("history.sqlite"); }

    // retentionDays: rows queued longer ago are pruned; 0 keeps them all.
    RunHistory(QString path, const Clock& clock, int retentionDays = DefaultRetentionDays,
               std::size_t maxPendingRuns = DefaultMaxPendingRuns);
    ~RunHistory();
    RunHistory(const RunHistory&) = delete;
    RunHistory& operator=(const RunHistory&) = delete;

    // For recording: opens or creates the file, moves a damaged one aside
    // (logged) and starts anew, prunes. False (logged) when no database
    // can be had now; Record then keeps the runs and opens it later.
    bool Open();
    // For reading only: opens an existing file as it is. False with
    // LastError() when it is missing, a symbolic link or holds no run history.
    bool OpenExisting();

    // Adds the run, after any kept earlier, and gives it its id; prunes when
    // due. False when it is kept to be written later (or no Open came first).
    // Cheap enough for the planning thread.
    bool Record(RunRecord& run);
    // Writes the kept runs when RetryInterval has passed since the last try.
    void RetryPending();
    std::size_t PendingRuns() const { return pending_.size(); }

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
    bool IsSymbolicLink();
    bool Connect();
    bool OpenForRecording();
    bool WritePending();
    void Keep(const RunRecord& run);
    bool Prepare();
    bool AddMissingColumns();
    void Disconnect();
    bool Insert(RunRecord& run);
    // Moves the damaged file aside and starts a new one; logged.
    bool StartAnew();
    bool LogFailure(const QString& key, const QString& defaultText);

    QString path_;
    const Clock& clock_;
    int retentionDays_;
    std::size_t maxPendingRuns_;
    QString connectionName_;
    QSqlDatabase database_;
    std::optional<QSqlQuery> insert_; // set while a database is open for recording
    bool damaged_ = false;
    SystemTimePoint nextPrune_{};
    bool recording_ = false; // Open was called
    std::deque<RunRecord> pending_;
    qint64 lastWrittenId_ = 0;
    SystemTimePoint nextRetry_{};
    bool failing_ = false; // since the failure was logged, until the kept runs are written
    qint64 givenUp_ = 0;   // kept runs that gave way during this spell
    QString lastError_;
    QString movedAsideTo_;
};
