#pragma once

#include "Clock.h"
#include "LogRecord.h"

#include <QString>
#include <algorithm>
#include <deque>
#include <mutex>

// The in-memory queue between the threads that log and the writer thread.
// It holds at most Limit() records: while the log cannot be written, the
// oldest records give way to new ones and are counted as lost.
class TThreadSafeLog {
public:
    static constexpr qsizetype DefaultLimit = 100'000;

    explicit TThreadSafeLog(const Clock& clock, qsizetype limit = DefaultLimit)
        : clock_(clock), limit_(std::max<qsizetype>(limit, 1))
    {}

    // Stamps the text with the current time and queues it. Safe from any thread.
    void Add(const QString& text);

    // Moves every queued record, in queue order, into the empty container given
    // and leaves the queue empty. Returns how many records were dropped since
    // the last call; they were older than every record handed over.
    qint64 TakeAll(std::deque<TLogRecord>& records);

    qsizetype Count() const;
    qsizetype Limit() const { return limit_; }

private:
    const Clock& clock_;
    const qsizetype limit_;
    mutable std::mutex lock_;
    std::deque<TLogRecord> records_;
    qint64 lost_ = 0;
};
