#include "RepeatSummary.h"

#include <algorithm>
#include <tuple>

RepeatSummary::RepeatSummary(const Clock& clock, std::chrono::seconds window, qsizetype maxKeys)
    : clock_(clock), window_(window), maxKeys_(maxKeys)
{}

bool RepeatSummary::Occurred(const QString& key, const QString& record)
{
    const SystemTimePoint now = clock_.Now();
    const auto found = windows_.find(key);
    if (found != windows_.end()) {
        if (now < found->end) {
            ++found->repeats;
            return false;
        }
        if (found->repeats > 0)
            ended_.push_back({found->end, {found->record, found->repeats}});
        windows_.erase(found);
    }
    if (windows_.size() >= maxKeys_) {
        windows_.removeIf([now](const QHash<QString, Window>::iterator& entry) {
            return now >= entry->end && entry->repeats == 0;
        });
    }
    if (windows_.size() >= maxKeys_) {
        if (others_.repeats == 0)
            others_.end = now + window_;
        ++others_.repeats;
        return false;
    }
    windows_.insert(key, Window{record, now + window_, 0});
    return true;
}

std::vector<RepeatSummary::Repeats> RepeatSummary::Take(bool all)
{
    const SystemTimePoint now = clock_.Now();
    std::vector<std::pair<SystemTimePoint, Repeats>> ended = std::move(ended_);
    ended_.clear();
    for (auto entry = windows_.begin(); entry != windows_.end();) {
        if (!all && now < entry->end) {
            ++entry;
            continue;
        }
        if (entry->repeats > 0)
            ended.push_back({entry->end, {entry->record, entry->repeats}});
        entry = windows_.erase(entry);
    }
    if (others_.repeats > 0 && (all || now >= others_.end)) {
        ended.push_back({others_.end, {QString(), others_.repeats}});
        others_.repeats = 0;
    }
    // In the order the windows ended, whatever order the keys are kept in.
    std::sort(ended.begin(), ended.end(), [](const auto& a, const auto& b) {
        return std::tie(a.first, a.second.record) < std::tie(b.first, b.second.record);
    });
    std::vector<Repeats> result;
    result.reserve(ended.size());
    for (auto& [end, repeats] : ended)
        result.push_back(std::move(repeats));
    return result;
}
