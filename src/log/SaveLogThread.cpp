#include "SaveLogThread.h"

#include <chrono>

using namespace std::chrono_literals;

TSaveLogThread::TSaveLogThread(TThreadSafeLog& log, const Clock& clock,
                               const QString& programFolder, ErrorReporter reportError)
    : writer_(log, clock, programFolder), reportError_(std::move(reportError))
{}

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
    try {
        for (;;) {
            // Read before the pass takes the queue: the last pass then holds
            // every record queued before the stop was requested.
            const bool stopping = StopRequested();
            writer_.Pass();
            if (stopping)
                return;
            WaitForStop(100ms);
        }
    } catch (const std::exception& error) {
        reportError_(QStringLiteral("log writer"), error);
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
