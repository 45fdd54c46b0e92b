#pragma once

#include "Clock.h"

#include <atomic>

// A clock that stands still until it is set or advanced: for tests, and for
// tools that ask the schedule about moments other than now.
class ManualClock final : public Clock {
public:
    explicit ManualClock(SystemTimePoint start = {}) : now_(start) {}

    SystemTimePoint Now() const override { return now_.load(); }

    void Set(SystemTimePoint instant) { now_ = instant; }
    void SetLocal(const DateTimeParts& parts) { now_ = FromLocalDateTime(EncodeDateTime(parts)); }
    void Advance(std::chrono::milliseconds step) { now_ = now_.load() + step; }

private:
    std::atomic<SystemTimePoint> now_;
};
