#pragma once

#include "Clock.h"
#include "OpcValue.h"
#include "TagsList.h"

#include <QString>
#include <QStringList>

class Planner;
class TLaunchTask;
class TSystemTag;
class TTag;

// One task as OPC items: Execute, ExportPath and Path, one per parameter
// ("<task>.Params.<key>") and the read-only run status (State, LastRun,
// LastResult, LastError, LastDuration, RunCount, LastFile), entered into a published
// list while it lives. What clients write goes to the task through the
// Planner; the items follow the task. Main-thread object.
class TaskItems {
public:
    TaskItems(TLaunchTask& task, Planner& planner, TTagsList& published, const Clock& clock);
    ~TaskItems();
    TaskItems(const TaskItems&) = delete;
    TaskItems& operator=(const TaskItems&) = delete;

    // Whether the items still fit the task: made for its name and parameter keys.
    bool Fit(const TLaunchTask& task) const;
    // Brings the setting items to the task's values and publishes those that changed.
    void FollowSettings();
    // Brings Execute and the status items to the task and publishes those that changed.
    void FollowStatus();

    // Every item, in the order entered: Execute, ExportPath, Path, the
    // status, then the parameters.
    const TTagsList& Items() const { return items_; }
    TTag* Item(const QString& itemId) const { return items_.FindByItemId(itemId); }
    // Grows with each TaskItems made: later ones entered their items later.
    std::uint64_t Sequence() const { return sequence_; }

private:
    TSystemTag* NewItem(const QString& leaf, const QString& description, std::uint16_t typeCode,
                        bool readOnly);
    void Enter(TTag* tag, const QString& itemId);
    // Gives the tag the value and publishes it when it differs from the one last published.
    void Show(TTag& tag, const OpcValue& value);
    void Publish(TTag& tag);
    void ClientWroteSetting(TTag& tag);

    TLaunchTask& task_;
    Planner& planner_;
    TTagsList& published_;
    const Clock& clock_;
    const QString name_;
    const QStringList paramKeys_;
    const std::uint64_t sequence_;
    TTagsList items_{true};
    TSystemTag* execute_ = nullptr;
    TSystemTag* exportPath_ = nullptr;
    TSystemTag* path_ = nullptr;
};
