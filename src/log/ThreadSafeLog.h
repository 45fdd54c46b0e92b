#pragma once

#include "Clock.h"
#include "LogRecord.h"

#include <QString>
#include <mutex>
#include <vector>

// The in-memory queue between the threads that log and the writer thread.
class TThreadSafeLog {
public:
    explicit TThreadSafeLog(const Clock& clock) : clock_(clock) {}

    // Stamps the text with the current time and queues it. Safe from any thread.
    void Add(const QString& text);

    // Moves every queued record, in queue order, into the empty vector given and
    // leaves the queue empty. The queue keeps the vector's capacity, so a steady
    // flow of records does not reallocate on every pass.
    void TakeAll(std::vector<TLogRecord>& records);

    qsizetype Count() const;

private:
    const Clock& clock_;
    mutable std::mutex lock_;
    std::vector<TLogRecord> records_;
};
