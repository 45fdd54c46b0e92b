#pragma once

#include "Clock.h"
#include "DateTime.h"
#include "RunRecord.h"
#include "TagValue.h"
#include "TagsList.h"
#include "TaskRunStatus.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <optional>

class TSystemTag;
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

// One scheduled report task: what to run, when, for how long at most, what to
// do with the result, and the parameters handed to the report. It publishes
// itself to OPC clients through tags it owns (Execute, ExportPath, Path and
// one per parameter) and its read-only run status tags (State, LastRun,
// LastResult, LastError, LastDuration, RunCount), entered into TagsList
// unless the task is detached.
//
// Main-thread object. The planning thread reads the persisted fields while the
// task is busy and writes the run state, which is atomic for that reason.
class TLaunchTask {
public:
    // Takes the next free default name from TasksList; the clock gives "now"
    // to the schedule and to the tags' time stamps.
    explicit TLaunchTask(bool detached = false, const Clock& clock = TheSystemClock());
    ~TLaunchTask();
    TLaunchTask(const TLaunchTask&) = delete;
    TLaunchTask& operator=(const TLaunchTask&) = delete;

    // A copy of every persisted field and parameter with fresh tags named
    // after the new name; the run state, the run status (its tags are built
    // anew from this task's own) and `detached` stay.
    void Assign(const TLaunchTask& source);

    // The per-tick question: carry client writes in, test the schedule (due
    // once in a due second, however often asked), then answer true anyway
    // when a client wrote true to Execute (resetting it).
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

    // The task's tags (see LaunchTaskTags.cpp).
    void CreateTaskTags();
    void SetTagNames();
    void AddParam(const QString& key, const QString& value);
    void ClearParams();
    void RemoveTags();
    void SetPath(const QString& newPath);
    // Takes the values clients wrote (path, exportpath, parameter values)
    // into the task and publishes them; Execute stays as it is.
    void ApplyTagWrites();

    // The name is also the prefix of the tags' item ids and the key of
    // TLaunchTasksList::FindByName, which is told of every change.
    const QString& Name() const { return name_; }
    void SetName(const QString& name);

    bool Detached() const { return detached_; }
    const TTagsList& TaskTags() const { return taskTags_; }
    const TTagsList& ParamTags() const { return paramTags_; }
    const TTagsList& StatusTags() const { return statusTags_; }
    TSystemTag* ExecuteTag() const { return executeTag_; }
    TSystemTag* ExportPathTag() const { return exportPathTag_; }
    TSystemTag* PathTag() const { return pathTag_; }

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
    // Parameters as (key, value) pairs, index for index; changed only
    // through AddParam and ClearParams, which keep the tags in step.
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
    };

    // A request of requester, queued now by the task's clock.
    RunRequest RequestNow(RunRequester requester) const;
    // IsDue, telling who asks: nothing when the task is not due, else the
    // request to queue it for; a client's Execute write wins over the schedule.
    std::optional<RunRequest> DueRequest();

    // The state and last outcome shown in the window and published to OPC
    // clients (main thread).
    const TaskRunStatus& RunStatus() const { return runStatus_; }
    void SetRunState(TaskRunState state);
    // The run ended (or never started): the task is idle again with its outcome.
    void RunFinished(const RunRecord& run);

private:
    friend class TLaunchTasksList;

    // The request of a client's write of true to Execute, queued now in the
    // writing session's name; takes the name from the tag.
    RunRequest ExecuteRequest();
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
    void Publish(TTag& tag);
    // A client wrote into one of the task's tags: the owning list is told.
    void ClientWrote();
    // A client's run command: when a client wrote true to Execute since the
    // last look, resets it and answers the request to queue.
    std::optional<RunRequest> TakeRunCommand();
    // Takes the values clients wrote into the task and publishes them.
    void TakeWrites();
    // A tag of the task entered into `own` (and TagsList); writable unless readOnly.
    TSystemTag* NewTaskTag(const QString& shortName, const QString& description,
                           std::uint16_t typeCode, const TagValue& initialValue, TTagsList& own,
                           bool readOnly = false);
    void CreateStatusTags();
    void NameStatusTags();
    // Brings the status tags to runStatus_ and publishes those that changed.
    void PublishRunStatus();
    void RemoveAllTags(TTagsList& tags);
    void Enlist(TTag* tag, TTagsList& own);

    QString name_;
    const bool detached_;
    const Clock& clock_;
    TTagsList taskTags_{true};
    TTagsList paramTags_{true};
    TTagsList statusTags_{true};
    TSystemTag* executeTag_ = nullptr;
    // The second in which the schedule last made the task due (main thread only).
    std::chrono::sys_seconds lastScheduledSecond_{};
    TSystemTag* exportPathTag_ = nullptr;
    TSystemTag* pathTag_ = nullptr;
    // Counted up by every write into a writable tag of the task; the counts
    // at which the writes were last taken in and Execute was last looked at.
    std::uint64_t tagWrites_ = 0;
    std::uint64_t appliedTagWrites_ = 0;
    std::uint64_t executeLookedAt_ = 0;
    // exportpath as last given to its item.
    QString exportPathInItem_;
    // The owning list that indexes this task by name, if any.
    TLaunchTasksList* owner_ = nullptr;
    TaskRunStatus runStatus_;
};

// Removes one trailing NUL character, which some clients send with a string.
QString StripTrailingNul(const QString& text);
