#pragma once

#include "Picture.h"

#include <QHash>
#include <QList>
#include <optional>

// The pictures of one file. Each is written in full once; a later object
// showing the same picture refers to it by its number (from 1, in the order
// of the file), so that a logo on every page of a long report is stored once.
class TPictureTable {
public:
    // Writing: the number of the picture if it was written before; if not,
    // std::nullopt, and the picture counts as written from now on.
    std::optional<qsizetype> Written(const TPicture& picture);

    // Reading: each picture as it is read in full, then the one of a number.
    void Add(const TPicture& picture) { pictures_ << picture; }
    const TPicture* Find(qsizetype number) const;

private:
    QList<TPicture> pictures_;
    // Copies of one picture share their bytes, so the bytes' address names it
    // without hashing megabytes per object.
    QHash<const char*, qsizetype> numbers_;
};
