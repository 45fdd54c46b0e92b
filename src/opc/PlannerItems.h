#pragma once

#include "Clock.h"
#include "TaskItems.h"

#include <QObject>
#include <memory>
#include <unordered_map>
#include <vector>

class Planner;
class TLaunchTask;
class TTagsList;

// Publishes the Planner's tasks to OPC clients: a TaskItems per planned task
// in the published list, kept in step with the list, the tasks' settings and
// their run status; clock stamps each publication. Main-thread object; the
// published list outlives it.
class PlannerItems final : public QObject {
    Q_OBJECT

public:
    PlannerItems(Planner& planner, TTagsList& published, const Clock& clock = TheSystemClock(),
                 QObject* parent = nullptr);
    ~PlannerItems() override;
    PlannerItems(const PlannerItems&) = delete;
    PlannerItems& operator=(const PlannerItems&) = delete;

    // The items of a planned task, else nullptr.
    TaskItems* ItemsOf(const TLaunchTask& task) const;

private:
    // Items for new tasks, anew for renamed ones or changed parameter keys,
    // none for removed ones; the others follow their task's settings.
    void FollowTasks();
    // Frees the items, the newest first: the published list finds those
    // nearest its end fastest.
    static void FreeNewestFirst(std::vector<std::unique_ptr<TaskItems>> gone);

    Planner& planner_;
    TTagsList& published_;
    const Clock& clock_;
    std::unordered_map<const TLaunchTask*, std::unique_ptr<TaskItems>> items_;
};
