#pragma once

#include "AuxilThread.h"
#include "LogFileWriter.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// The log writer: runs a pass of TLogFileWriter every 100 ms until stopped.
// It survives failures to write: the first failure since writing last worked
// goes to the failure reporter, and later passes try again.
class TSaveLogThread final : public TAuxilThread {
public:
    using FailureReporter = std::function<void(const QString& failure)>;

    TSaveLogThread(TThreadSafeLog& log, const Clock& clock, const QString& programFolder,
                   FailureReporter reportFailure,
                   TLogFileWriter::FileOpener openFile = TLogFileWriter::OpenForAppending,
                   LogRetention retention = {});

    // Runs the first pass on the calling thread, before Start: its failure
    // (a log that cannot be written at all) comes back here and is not
    // reported again while it lasts.
    QString FirstPass();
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
    FailureReporter reportFailure_;
    std::mutex stopLock_;
    std::condition_variable stopChanged_;
    bool stopRequested_ = false;
};
