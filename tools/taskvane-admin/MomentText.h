#pragma once

#include "DateTime.h"

#include <QString>
#include <optional>

// Moments on the tool's command line and in its output: "dd.MM.yyyy hh:mm:ss",
// local time, whatever the regional formats say.
QString MomentText(TDateTime moment);
// Nothing when the text is not in that form or names no real date and time.
std::optional<TDateTime> ParseMoment(const QString& text);
