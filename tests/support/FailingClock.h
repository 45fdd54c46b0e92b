#pragma once

#include "Clock.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <utility>

// A clock whose first reading fails by running fail (which throws); later
// readings tell the system's time. A run of a task without placeholders first
// reads its clock once the report generator has started, so this makes one
// such run fail after its generator started.
class FailingClock final : public Clock {
public:
    explicit FailingClock(std::function<void()> fail) : fail_(std::move(fail)) {}

    SystemTimePoint Now() const override
    {
        if (!failed_.exchange(true))
            fail_();
        return std::chrono::system_clock::now();
    }

private:
    const std::function<void()> fail_;
    mutable std::atomic<bool> failed_{false};
};
