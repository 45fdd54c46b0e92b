#pragma once

#include "DateTime.h"

// The source of "now" for everything that stamps or schedules, so that tests
// can set the time instead of waiting for it.
class Clock {
public:
    virtual ~Clock() = default;
    virtual SystemTimePoint Now() const = 0;
};

class SystemClock final : public Clock {
public:
    SystemTimePoint Now() const override { return std::chrono::system_clock::now(); }
};

// The process-wide system clock, for wiring in production code.
const Clock& TheSystemClock();
