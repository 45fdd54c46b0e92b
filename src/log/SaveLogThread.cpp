#include "SaveLogThread.h"

#include <chrono>

using namespace std::chrono_literals;

TSaveLogThread::TSaveLogThread(TThreadSafeLog& log, const Clock& clock,
                               const QString& programFolder, FailureReporter reportFailure,
                               TLogFileWriter::FileOpener openFile, LogRetention retention)
    : writer_(log, clock, programFolder, std::move(openFile), retention),
      reportFailure_(std::move(reportFailure))
{}

QString TSaveLogThread::FirstPass()
{
    Q_ASSERT(!isRunning());
    return writer_.Pass();
}

TSaveLogThread::~TSaveLogThread()
{
    Stop();
}

void TSaveLogThread::Stop()
{
    {
        const std::lock_guard guard(stopLock_);
        stopRequested_ = true;
    }
    stopChanged_.notify_all();
    wait();
}

void TSaveLogThread::run()
{
    for (;;) {
        // Read before the pass takes the queue: the last pass then holds
        // every record queued before the stop was requested.
        const bool stopping = StopRequested();
        if (const QString failure = writer_.Pass(); !failure.isEmpty())
            reportFailure_(failure);
        if (stopping)
            return;
        WaitForStop(100ms);
    }
}

bool TSaveLogThread::StopRequested()
{
    const std::lock_guard guard(stopLock_);
    return stopRequested_;
}

void TSaveLogThread::WaitForStop(std::chrono::milliseconds timeout)
{
    std::unique_lock guard(stopLock_);
    stopChanged_.wait_for(guard, timeout, [this] { return stopRequested_; });
}
