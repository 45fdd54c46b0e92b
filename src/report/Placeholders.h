#pragma once

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

using TPlaceholderLookup = std::function<std::optional<QString>(QStringView name)>;

// Replaces every "[Name]" that `lookup` knows by its value, in one pass, so a
// value that itself looks like a placeholder stays as it is. Unknown names
// stay in the text, where the reader sees what is missing; "[[" stands for "[".
QString ExpandPlaceholders(QStringView text, const TPlaceholderLookup& lookup);
