#pragma once

#include "DateTime.h"
#include "RegionalFormats.h"

#include <QString>

// Formats a moment with a pattern (see FormatSettings); text in single or
// double quotes is copied without its quotes. An empty pattern gives the
// general format: the short date, then a blank and the long time unless the
// time is exactly midnight.
QString FormatDateTime(const QString& pattern, TDateTime value,
                       const FormatSettings& settings = CurrentFormatSettings());

// The general format, the short date and the long time.
QString DateTimeToStr(TDateTime value, const FormatSettings& settings = CurrentFormatSettings());
QString DateToStr(TDateTime value, const FormatSettings& settings = CurrentFormatSettings());
QString TimeToStr(TDateTime value, const FormatSettings& settings = CurrentFormatSettings());
