#include "PictureTable.h"

std::optional<qsizetype> TPictureTable::Written(const TPicture& picture)
{
    const char* bytes = picture.Bytes().constData();
    if (const auto found = numbers_.constFind(bytes); found != numbers_.constEnd())
        return *found;
    // The table keeps a copy, so the address stays that picture's.
    pictures_ << picture;
    numbers_.insert(bytes, pictures_.size());
    return std::nullopt;
}

const TPicture* TPictureTable::Find(qsizetype number) const
{
    return number >= 1 && number <= pictures_.size() ? &pictures_[number - 1] : nullptr;
}
