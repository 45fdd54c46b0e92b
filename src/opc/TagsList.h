#pragma once

#include <QHash>
#include <QString>
#include <QVarLengthArray>
#include <cstdint>
#include <vector>

class TTag;

// An ordered list of tags that finds a tag by item id or handle without
// scanning. Keeps insertion order and allows duplicates; look-ups answer the
// occurrence nearest the front. Holds no lock: tags live on the main thread.
class TTagsList {
public:
    explicit TTagsList(bool ownsTags);
    ~TTagsList();
    TTagsList(const TTagsList&) = delete;
    TTagsList& operator=(const TTagsList&) = delete;

    int Add(TTag* tag);
    // Removes the first occurrence (destroying the tag when the list owns it);
    // answers its index, or -1 when the tag is not in the list.
    int Remove(TTag* tag);
    int Count() const { return static_cast<int>(items_.size()); }
    // Throws std::out_of_range for an index outside the list.
    TTag* Items(int index) const;

    // Exact, case-sensitive comparison of the whole item id.
    TTag* FindByItemId(const QString& itemId) const;
    TTag* FindByHandle(std::int32_t handle) const;

private:
    void RebuildItemIdIndex() const;
    void BuildHandleIndex() const;
    void RemoveFromItemIdIndex(TTag* tag);

    const bool ownsTags_;
    std::vector<TTag*> items_;
    // Each listed tag by its handle (unique per tag), with how often it is
    // listed. Built on first need: a task's own short lists never need it.
    struct Listed {
        TTag* tag;
        int occurrences;
    };
    mutable QHash<std::int32_t, Listed> byHandle_;
    mutable bool handleIndexBuilt_ = false;
    // Tags by item id in list order; rebuilt when any tag's item id changed.
    mutable QHash<QString, QVarLengthArray<TTag*, 1>> byItemId_;
    mutable std::uint64_t itemIdGeneration_ = ~std::uint64_t{0};
};

// Every tag that OPC clients can see; owns none of them. Created at start-up
// before the task list and freed after it.
extern TTagsList* TagsList;
