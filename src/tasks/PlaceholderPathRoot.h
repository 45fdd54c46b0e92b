#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Where the files an export path with run placeholders names lie: below the
// folder before its first placeholder, as long as no part from there on is
// written as "." or ".." (a placeholder gives no "/", and a part placeholders
// make "." or ".." fails the run; see RunPlaceholders::FillPath).
struct PlaceholderPathRoot {
    QString folder;  // up to the last "/" before the first placeholder; empty: the working folder
    bool staysBelow; // no part after `folder` can be "." or ".." whatever the placeholders give
};

// Nothing for a path without placeholders ("{{" and "}}" are only braces);
// throws PlaceholderError for one that cannot be read.
std::optional<PlaceholderPathRoot> SplitAtFirstPlaceholder(QStringView path);
