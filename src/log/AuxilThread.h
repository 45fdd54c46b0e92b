#pragma once

#include <QDeadlineTimer>
#include <QThread>
#include <atomic>

// Base of the program's worker threads: created without running, started one
// step below normal priority so that it never competes with the user interface.
class TAuxilThread : public QThread {
public:
    explicit TAuxilThread(QObject* parent = nullptr) : QThread(parent)
    {
        // Runs on the ending thread itself, after run().
        connect(
            this, &QThread::finished, this,
            [this] { ended_.store(true, std::memory_order_release); }, Qt::DirectConnection);
    }

    void Start() { start(QThread::LowPriority); }

    // Ends the thread and returns once it has ended.
    virtual void Stop() = 0;

    // QThread::wait, and what the thread did is then seen by ThreadSanitizer
    // too: Qt's own wait is invisible to it, as Qt is not built for it. Hides
    // QThread::wait, so that the threads' own code waits through it.
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever))
    {
        const bool ended = QThread::wait(deadline);
        if (ended)
            (void)ended_.load(std::memory_order_acquire);
        return ended;
    }

private:
    std::atomic<bool> ended_ = false;
};
