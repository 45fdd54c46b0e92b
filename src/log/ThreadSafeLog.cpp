#include "ThreadSafeLog.h"

#include "CritSection.h"

void TThreadSafeLog::Add(const QString& text)
{
    TLogRecord record{clock_.Now(), text};
    const TCritSection guard = LockSection(lock_);
    records_.push_back(std::move(record));
}

void TThreadSafeLog::TakeAll(std::vector<TLogRecord>& records)
{
    Q_ASSERT(records.empty());
    const TCritSection guard = LockSection(lock_);
    records_.swap(records);
}

qsizetype TThreadSafeLog::Count() const
{
    const TCritSection guard = LockSection(lock_);
    return static_cast<qsizetype>(records_.size());
}
