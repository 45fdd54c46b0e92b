#pragma once

#include "Clock.h"
#include "DateTime.h"
#include "RegionalFormats.h"

#include <QString>
#include <stdexcept>

// Text that does not read as a date or time; the message quotes the text.
class DateTimeConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads day, month and year (or day and month of the current year) in the
// order of the short date format, separated by the date separator. A year
// written with one or two digits is placed by the two-digit year window
// around the clock's current year.
TDateTime StrToDate(const QString& text, const Clock& clock = TheSystemClock(),
                    const FormatSettings& settings = CurrentFormatSettings());

// Reads hours and minutes, optionally seconds and then milliseconds after the
// decimal separator: 9:07, 9:07:03, 9:07:03.250.
TDateTime StrToTime(const QString& text, const FormatSettings& settings = CurrentFormatSettings());

// A date, then optionally blanks and a time.
TDateTime StrToDateTime(const QString& text, const Clock& clock = TheSystemClock(),
                        const FormatSettings& settings = CurrentFormatSettings());
