#include "Log.h"

#include "Clock.h"
#include "FileSettingsStore.h"
#include "LogRetention.h"
#include "ProgramFolder.h"
#include "SaveLogThread.h"
#include "TfrxResources.h"
#include "ThreadSafeLog.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>

namespace {

// Never freed: a WriteLog racing StopLog may still be appending to it, and a
// WriteLog from a thread that outlives main must not meet a destroyed queue.
TThreadSafeLog& LogQueue()
{
    static TThreadSafeLog* const queue = new TThreadSafeLog(TheSystemClock());
    return *queue;
}

// Checked without a lock by every WriteLog, so that logging costs no more than
// the queue's own short critical section.
std::atomic<bool> logOpen = false;
std::unique_ptr<TSaveLogThread> LogWriter;
std::mutex startStopLock;

// Also drops a record that a WriteLog racing the last StopLog appended late.
void DiscardQueuedRecords()
{
    std::deque<TLogRecord> discarded;
    LogQueue().TakeAll(discarded);
}

// The log cannot hold its own failure while it lasts.
void ReportWriterFailure(const QString& failure)
{
    std::fprintf(stderr, "%s\n", qPrintable(LogFailureText(failure)));
}

} // namespace

QString LogFailureText(const QString& failure)
{
    return QStringLiteral("%1: %2").arg(
        Localize(QStringLiteral("qr0780"), QStringLiteral("Журнал не записывается")), failure);
}

QString StartLog()
{
    const std::lock_guard guard(startStopLock);
    if (LogWriter)
        return {};
    DiscardQueuedRecords();
    LogWriter = std::make_unique<TSaveLogThread>(
        LogQueue(), TheSystemClock(), ProgramFolder(), ReportWriterFailure,
        TLogFileWriter::OpenForAppending, ReadLogRetention(UserSettings()));
    QString failure = LogWriter->FirstPass();
    logOpen.store(true, std::memory_order_release);
    LogWriter->Start();
    return failure;
}

void WriteLog(const QString& text)
{
    if (logOpen.load(std::memory_order_acquire))
        LogQueue().Add(text);
}

void StopLog()
{
    const std::lock_guard guard(startStopLock);
    if (!LogWriter)
        return;
    LogWriter->Stop();
    LogWriter.reset();
    logOpen.store(false, std::memory_order_release);
    DiscardQueuedRecords();
}
