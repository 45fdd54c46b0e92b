#pragma once

#include <mutex>

// A guard over a critical section that its creator owns. Moving the guard moves
// the responsibility to leave the section; the section is left once, by the
// last owner, when it is destroyed or told to Leave.
class [[nodiscard]] TCritSection {
public:
    explicit TCritSection(std::mutex& section) : lock_(section, std::defer_lock) {}

    void Enter() { lock_.lock(); }
    void Leave()
    {
        if (lock_.owns_lock())
            lock_.unlock();
    }

private:
    std::unique_lock<std::mutex> lock_;
};

[[nodiscard]] inline TCritSection LockSection(std::mutex& section)
{
    TCritSection guard(section);
    guard.Enter();
    return guard;
}
