#include "TagsList.h"

#include "Tag.h"

#include <algorithm>
#include <stdexcept>

TTagsList* TagsList = nullptr;

namespace {

// A list this short is searched, not indexed, until a look-up by handle needs the index.
constexpr size_t ShortList = 8;

} // namespace

TTagsList::TTagsList(bool ownsTags) : ownsTags_(ownsTags)
{}

TTagsList::~TTagsList()
{
    if (!ownsTags_)
        return;
    BuildHandleIndex();
    for (const Listed& listed : std::as_const(byHandle_))
        delete listed.tag;
}

int TTagsList::Add(TTag* tag)
{
    items_.push_back(tag);
    if (handleIndexBuilt_) {
        Listed& listed = byHandle_[tag->Handle()];
        listed.tag = tag;
        ++listed.occurrences;
    }
    if (itemIdGeneration_ == TTag::ItemIdGeneration())
        byItemId_[tag->ItemId()].append(tag);
    return Count() - 1;
}

int TTagsList::Remove(TTag* tag)
{
    if (!handleIndexBuilt_ && items_.size() <= ShortList) {
        const auto position = std::find(items_.begin(), items_.end(), tag);
        if (position == items_.end())
            return -1;
        const int index = static_cast<int>(position - items_.begin());
        items_.erase(position);
        if (itemIdGeneration_ == TTag::ItemIdGeneration())
            RemoveFromItemIdIndex(tag);
        if (ownsTags_ && std::find(items_.begin(), items_.end(), tag) == items_.end())
            delete tag;
        return index;
    }
    BuildHandleIndex();
    const auto counted = byHandle_.find(tag->Handle());
    if (counted == byHandle_.end() || counted->tag != tag)
        return -1;
    // A tag listed once is searched from the end: a cleared task list frees
    // its last task first, whose tags are the last ones here.
    const auto position = counted->occurrences == 1
                              ? std::find(items_.rbegin(), items_.rend(), tag).base() - 1
                              : std::find(items_.begin(), items_.end(), tag);
    const int index = static_cast<int>(position - items_.begin());
    items_.erase(position);

    if (itemIdGeneration_ == TTag::ItemIdGeneration())
        RemoveFromItemIdIndex(tag);
    if (--counted->occurrences == 0) {
        byHandle_.erase(counted);
        if (ownsTags_)
            delete tag;
    }
    return index;
}

TTag* TTagsList::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)];
}

TTag* TTagsList::FindByItemId(const QString& itemId) const
{
    if (itemIdGeneration_ != TTag::ItemIdGeneration())
        RebuildItemIdIndex();
    const auto found = byItemId_.constFind(itemId);
    return found == byItemId_.constEnd() ? nullptr : found->first();
}

TTag* TTagsList::FindByHandle(std::int32_t handle) const
{
    BuildHandleIndex();
    const auto found = byHandle_.constFind(handle);
    return found == byHandle_.constEnd() ? nullptr : found->tag;
}

void TTagsList::RemoveFromItemIdIndex(TTag* tag)
{
    auto bucket = byItemId_.find(tag->ItemId());
    bucket->remove(bucket->indexOf(tag));
    if (bucket->isEmpty())
        byItemId_.erase(bucket);
}

void TTagsList::BuildHandleIndex() const
{
    if (handleIndexBuilt_)
        return;
    byHandle_.reserve(static_cast<qsizetype>(items_.size()));
    for (TTag* tag : items_) {
        Listed& listed = byHandle_[tag->Handle()];
        listed.tag = tag;
        ++listed.occurrences;
    }
    handleIndexBuilt_ = true;
}

void TTagsList::RebuildItemIdIndex() const
{
    byItemId_.clear();
    byItemId_.reserve(static_cast<qsizetype>(items_.size()));
    for (TTag* tag : items_)
        byItemId_[tag->ItemId()].append(tag);
    itemIdGeneration_ = TTag::ItemIdGeneration();
}
