#include "PlannerItems.h"

#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "Planner.h"

#include <algorithm>

PlannerItems::PlannerItems(Planner& planner, TTagsList& published, const Clock& clock,
                           QObject* parent)
    : QObject(parent), planner_(planner), published_(published), clock_(clock)
{
    connect(&planner_, &Planner::tasksChanged, this, &PlannerItems::FollowTasks);
    connect(&planner_, &Planner::taskSettingsChanged, this, [this](TLaunchTask* task) {
        if (TaskItems* items = ItemsOf(*task))
            items->FollowSettings();
    });
    connect(&planner_, &Planner::taskStatusChanged, this, [this](TLaunchTask* task) {
        if (TaskItems* items = ItemsOf(*task))
            items->FollowStatus();
    });
    FollowTasks();
}

PlannerItems::~PlannerItems()
{
    std::vector<std::unique_ptr<TaskItems>> gone;
    gone.reserve(items_.size());
    for (auto& [task, items] : items_)
        gone.push_back(std::move(items));
    FreeNewestFirst(std::move(gone));
}

void PlannerItems::FreeNewestFirst(std::vector<std::unique_ptr<TaskItems>> gone)
{
    std::sort(gone.begin(), gone.end(),
              [](const auto& a, const auto& b) { return a->Sequence() > b->Sequence(); });
    for (std::unique_ptr<TaskItems>& items : gone)
        items.reset();
}

TaskItems* PlannerItems::ItemsOf(const TLaunchTask& task) const
{
    const auto found = items_.find(&task);
    return found == items_.end() ? nullptr : found->second.get();
}

void PlannerItems::FollowTasks()
{
    std::unordered_map<const TLaunchTask*, std::unique_ptr<TaskItems>> following;
    TLaunchTasksList& tasks = planner_.Tasks();
    following.reserve(static_cast<std::size_t>(tasks.Count()));
    for (int i = 0; i < tasks.Count(); ++i) {
        TLaunchTask* task = tasks.Items(i);
        std::unique_ptr<TaskItems>& items = following[task];
        if (const auto kept = items_.find(task); kept != items_.end() && kept->second->Fit(*task)) {
            items = std::move(kept->second);
            items->FollowSettings();
            items->FollowStatus();
        } else {
            if (kept != items_.end())
                kept->second.reset();
            items = std::make_unique<TaskItems>(*task, planner_, published_, clock_);
        }
    }
    // What is left belonged to tasks that are gone.
    std::vector<std::unique_ptr<TaskItems>> gone;
    for (auto& [task, items] : items_) {
        if (items)
            gone.push_back(std::move(items));
    }
    items_ = std::move(following);
    FreeNewestFirst(std::move(gone));
}
