#pragma once

#include "AuxilThread.h"
#include "LogFileWriter.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

// The log writer: runs a pass of TLogFileWriter every 100 ms until stopped.
// An input/output error goes to the error reporter and ends the thread; the
// records queued after it stay in the queue.
class TSaveLogThread final : public TAuxilThread {
public:
    using ErrorReporter = std::function<void(const QString& where, const std::exception& error)>;

    TSaveLogThread(TThreadSafeLog& log, const Clock& clock, const QString& programFolder,
                   ErrorReporter reportError);
    ~TSaveLogThread() override;

    // Returns once everything queued before the call is written, provided a
    // file is open, and the thread has ended.
    void Stop() override;

protected:
    void run() override;

private:
    bool StopRequested();
    void WaitForStop(std::chrono::milliseconds timeout);

    TLogFileWriter writer_;
    ErrorReporter reportError_;
    std::mutex stopLock_;
    std::condition_variable stopChanged_;
    bool stopRequested_ = false;
};
