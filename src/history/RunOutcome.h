#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

enum class RunOutcomeKind {
    Succeeded,   // the generator ended by itself with exit code 0
    Failed,      // it ended by itself with another exit code
    Terminated,  // it overran the task's waittime and was killed
    NotStarted,  // it could not be started
    Interrupted, // planning stopped while it ran; it is reaped later
};

// The last result published for a task: 0 for success, the generator's exit
// code when it failed, or one of these for the runs that have no exit code
// of their own.
constexpr int LastResultTerminated = -1;
constexpr int LastResultNotStarted = -2;
constexpr int LastResultInterrupted = -3;

// How many bytes of the generator's standard error a run keeps, and how many
// of its last lines go into the reason of a failure.
constexpr qsizetype StandardErrorTailBytes = 2048;
constexpr int StandardErrorReasonLines = 5;

// The result of one run of the report generator.
class RunOutcome {
public:
    static RunOutcome Success();
    // An ended generator: success for 0, otherwise a failure whose reason is
    // the code's meaning and the last lines of its standard error (`cut`:
    // the tail lost its beginning), and whose status text is the meaning
    // with the failed data set's name when the generator gave it.
    static RunOutcome Ended(int exitCode, const QByteArray& errorTail = {}, bool cut = false);
    static RunOutcome Terminated();
    static RunOutcome NotStarted(const QString& systemError);
    // Planning stopped during the run; the exit code once the generator ended.
    static RunOutcome Interrupted(std::optional<int> exitCode = std::nullopt);
    // As stored: the kind, the exit code if any and the reason; the status
    // text of a failure is then the code's meaning alone.
    static RunOutcome Restore(RunOutcomeKind kind, std::optional<int> exitCode,
                              const QString& reason);

    RunOutcomeKind Kind() const { return kind_; }
    bool Succeeded() const { return kind_ == RunOutcomeKind::Succeeded; }
    std::optional<int> ExitCode() const { return exitCode_; }
    // Empty for a success; one line. It may quote what the generator read
    // (a database's error with the rows in it): for the log and the history.
    const QString& Reason() const { return reason_; }
    // The outcome in the program's own words, for everyone who may see a
    // task's status: no text of the generator's but the failed data set's name.
    const QString& StatusText() const { return statusText_; }
    int LastResult() const;

    // The localized log record of a run that did not succeed, with the task's
    // name, the last result and the reason; empty for a success, whose record
    // stays "task done".
    QString LogText(const QString& taskName) const;

    bool operator==(const RunOutcome&) const = default;

private:
    // The status text is the reason unless given.
    RunOutcome(RunOutcomeKind kind, std::optional<int> exitCode, QString reason,
               std::optional<QString> statusText = std::nullopt)
        : kind_(kind), exitCode_(exitCode), reason_(std::move(reason)),
          statusText_(statusText.value_or(reason_))
    {}

    RunOutcomeKind kind_;
    std::optional<int> exitCode_;
    QString reason_;
    QString statusText_;
};

// Stable names for storage, CSV and the command line: "succeeded", "failed",
// "terminated", "not-started", "interrupted".
QString OutcomeName(RunOutcomeKind kind);
std::optional<RunOutcomeKind> OutcomeFromName(const QString& name);

// The localized meaning of a report generator's exit code (above 128: the
// signal that ended it).
QString GeneratorExitMeaning(int exitCode);

// The last lines of a captured standard error, trimmed, empty ones left out,
// joined with "; ". A line whose beginning was cut off is dropped unless it
// is the only one.
QString LastErrorLines(const QByteArray& tail, bool cut, int lines);

// The data set the generator's last line of standard error names as failed
// (GeneratorOutput.h), cut to a length a status can show; empty when the last
// line is another or may have lost its beginning (`cut`).
QString FailedDataSetName(const QByteArray& tail, bool cut);
