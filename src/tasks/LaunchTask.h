#pragma once

#include "Clock.h"
#include "DateTime.h"
#include "RunRecord.h"
#include "TaskRunStatus.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <optional>

class TLaunchTasksList;

// Schedule kinds, as stored in the configuration file.
enum TaskInterval : std::uint8_t {
    IntervalNone = 0,
    IntervalHourly = 1,
    IntervalDaily = 2,
    IntervalMonthly = 3,
    IntervalYearly = 4,
    IntervalOnce = 5,
};

enum TaskExportType : std::int32_t {
    ExportPdf = 0,
    ExportXls = 1,
    ExportHtml = 2,
};

// A value a client wrote into one of a task's settings.
struct ClientSetting {
    enum Kind : std::uint8_t { Path, ExportPath, Param };
    Kind kind = Path;
    QString param = {}; // the parameter's key, for Param
    QString value = {};
};

// One scheduled report task: what to run, when, for how long at most, what to
// do with the result, and the parameters handed to the report. Knows nothing
// of how it is published: the OPC side makes items of it.
//
// Main-thread object. The planning thread reads the persisted fields while the
// task is busy and writes the run state, which is atomic for that reason.
class TLaunchTask {
public:
    // Takes the next free default name from TasksList; the clock gives "now"
    // to the schedule and to the run requests.
    explicit TLaunchTask(const Clock& clock = TheSystemClock());
    ~TLaunchTask() = default;
    TLaunchTask(const TLaunchTask&) = delete;
    TLaunchTask& operator=(const TLaunchTask&) = delete;

    // A copy of every persisted field and parameter; the run state, the run
    // status and a pending run command stay.
    void Assign(const TLaunchTask& source);

    // The per-tick question: test the schedule (due once in a due second,
    // however often asked), then answer true anyway when a client commanded
    // a run (taking the command).
    bool IsDue();
    // The schedule test of the task's interval alone, as IsDue asks it.
    bool IsDueBySchedule() const;
    bool IsDueHourly() const;
    bool IsDueDaily() const;
    bool IsDueMonthly() const;
    bool IsDueYearly() const;
    bool IsDueOnce() const;
    // The schedule test for a local second (milliseconds 0) other than now.
    bool IsDueAt(const DateTimeParts& localSecond) const;

    // An empty key is ignored.
    void AddParam(const QString& key, const QString& value);
    void ClearParams();
    // Takes a client's value in; a trailing NUL is dropped, and a parameter
    // goes to the first key equal without regard to case (none: ignored).
    void TakeClientSetting(const ClientSetting& setting);

    // A client's run command (true) or its withdrawal (false) before the
    // tick takes it; client is the writing session's name, user the user it
    // logged in as (empty: anonymous).
    void SetRunCommand(bool run, const QString& client, const QString& user = {});
    bool RunCommanded() const { return runCommand_.has_value(); }

    // The name is also the key of TLaunchTasksList::FindByName, which is
    // told of every change.
    const QString& Name() const { return name_; }
    void SetName(const QString& name);

    // Persisted fields, under the names of their configuration attributes.
    QString path;
    std::uint8_t interval = IntervalHourly;
    std::int32_t period = 1;
    std::uint16_t day = 1;
    std::uint16_t month = 1;
    std::uint16_t year = 2014;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    bool print = false;
    QString printer;
    bool export_ = false; // "export" in the configuration file
    std::int32_t exporttype = ExportPdf;
    QString exportpath;
    std::int32_t waittime = 60;
    bool showreport = false;
    // Run once at start when a scheduled moment passed while the program was not running.
    bool catchup = false;
    // Keep only this many of the newest files the export path's pattern
    // makes in the folder written to; 0 keeps every file.
    std::int32_t keepfiles = 0;
    // Parameters as (key, value) pairs, index for index.
    QStringList ParamKeys;
    QStringList ParamValues;

    // Run state, never stored and never copied by Assign.
    std::atomic<bool> busy{false};
    std::atomic<TDateTime> lastrun{0};
    std::atomic<bool> showonce{false};

    // Who asked for a run of the task, and when; the planning queue keeps
    // one with each entry.
    struct RunRequest {
        RunRequester requester = RunRequester::Schedule;
        QString client = {}; // the OPC client's session name
        SystemTimePoint queued = {};
        QString user = {}; // the user that session logged in as
    };

    // A request of requester, queued now by the task's clock.
    RunRequest RequestNow(RunRequester requester) const;
    // IsDue, telling who asks: nothing when the task is not due, else the
    // request to queue it for; a client's run command wins over the schedule.
    std::optional<RunRequest> DueRequest();

    // The state and last outcome shown in the window and to OPC clients
    // (main thread).
    const TaskRunStatus& RunStatus() const { return runStatus_; }
    void SetRunState(TaskRunState state);
    // The run ended (or never started): the task is idle again with its outcome.
    void RunFinished(const RunRecord& run);
    // The newest run the history holds, taken at start: the task shows its
    // outcome and time, yet counts no run of this program's.
    void RestoreLastRun(const RunRecord& run);

private:
    friend class TLaunchTasksList;

    // Local date and time of "now", split, without milliseconds.
    DateTimeParts CurrentSecond() const;
    // True when the unit count between now and the start moment is a multiple of period.
    bool PeriodMatches(const DateTimeParts& now, const DateTimeParts& start,
                       double daysPerUnit) const;
    bool DueHourlyAt(const DateTimeParts& now) const;
    bool DueDailyAt(const DateTimeParts& now) const;
    bool DueMonthlyAt(const DateTimeParts& now) const;
    bool DueYearlyAt(const DateTimeParts& now) const;
    bool DueOnceAt(const DateTimeParts& now) const;

    QString name_;
    const Clock& clock_;
    // The second in which the schedule last made the task due (main thread only).
    std::chrono::sys_seconds lastScheduledSecond_{};
    // The client whose run command waits for the tick: session name and user.
    std::optional<std::pair<QString, QString>> runCommand_;
    // The owning list that indexes this task by name, if any.
    TLaunchTasksList* owner_ = nullptr;
    TaskRunStatus runStatus_;
};

// Removes one trailing NUL character, which some clients send with a string.
QString StripTrailingNul(const QString& text);
