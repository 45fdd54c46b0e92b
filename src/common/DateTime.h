#pragma once

#include <chrono>

// A local date-time as days since 30 December 1899, the time of day as the
// fraction. Zero means "never". This is the form stored in the configuration
// file and used by every schedule and log computation.
using TDateTime = double;

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Throws std::out_of_range for a date or time that does not exist.
TDateTime EncodeDateTime(const DateTimeParts& parts);
// The fraction is rounded to whole milliseconds.
DateTimeParts DecodeDateTime(TDateTime value);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(TDateTime value);

using SystemTimePoint = std::chrono::system_clock::time_point;

// Conversions between an instant and the local wall-clock time of this process.
TDateTime ToLocalDateTime(SystemTimePoint instant);
SystemTimePoint FromLocalDateTime(TDateTime local);
