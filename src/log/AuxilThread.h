#pragma once

#include <QThread>

// Base of the program's worker threads: created without running, started one
// step below normal priority so that it never competes with the user interface.
class TAuxilThread : public QThread {
public:
    using QThread::QThread;

    void Start() { start(QThread::LowPriority); }

    // Ends the thread and returns once it has ended.
    virtual void Stop() = 0;
};
