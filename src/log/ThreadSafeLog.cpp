#include "ThreadSafeLog.h"

#include "CritSection.h"

#include <utility>

void TThreadSafeLog::Add(const QString& text)
{
    TLogRecord record{clock_.Now(), text};
    const TCritSection guard = LockSection(lock_);
    if (static_cast<qsizetype>(records_.size()) >= limit_) {
        records_.pop_front();
        ++lost_;
    }
    records_.push_back(std::move(record));
}

qint64 TThreadSafeLog::TakeAll(std::deque<TLogRecord>& records)
{
    Q_ASSERT(records.empty());
    const TCritSection guard = LockSection(lock_);
    records_.swap(records);
    return std::exchange(lost_, 0);
}

qsizetype TThreadSafeLog::Count() const
{
    const TCritSection guard = LockSection(lock_);
    return static_cast<qsizetype>(records_.size());
}
