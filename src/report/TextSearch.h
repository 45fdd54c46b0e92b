#pragma once

#include "ReportObjects.h"

#include <QString>
#include <optional>

// A place in the texts of a prepared report: page, object on the page and
// character in the object's text, all from 0.
struct TTextPosition {
    qsizetype page = 0;
    qsizetype object = 0;
    qsizetype character = 0;

    friend bool operator==(const TTextPosition&, const TTextPosition&) = default;
};

struct TTextMatch {
    TTextPosition start;
    qsizetype length = 0;

    // Where the search for the next match starts: one character on, so that
    // overlapping matches are found too.
    TTextPosition Next() const { return {start.page, start.object, start.character + 1}; }

    friend bool operator==(const TTextMatch&, const TTextMatch&) = default;
};

// The first match of `text` at or after `from`, in page order and, on a page,
// in the order of the objects; nothing when there is none or `text` is empty.
std::optional<TTextMatch> FindText(const TPreparedReport& report, const QString& text,
                                   Qt::CaseSensitivity sensitivity, const TTextPosition& from = {});
