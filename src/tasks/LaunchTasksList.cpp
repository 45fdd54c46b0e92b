#include "LaunchTasksList.h"

#include "LaunchTask.h"
#include "TfrxResources.h"

#include <QRegularExpression>
#include <QStringBuilder>
#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

TLaunchTasksList* TasksList = nullptr;

TLaunchTasksList::TLaunchTasksList(bool ownsTasks) : ownsTasks_(ownsTasks)
{}

TLaunchTasksList::~TLaunchTasksList()
{
    Clear();
}

void TLaunchTasksList::Add(TLaunchTask* task)
{
    const TCritSection guard = Lock();
    items_.push_back(task);
    if (!ownsTasks_)
        return;
    task->owner_ = this;
    if (!nameIndexStale_)
        byName_[task->Name()].append(task);
}

void TLaunchTasksList::Clear()
{
    const TCritSection guard = Lock();
    while (!items_.empty()) {
        TLaunchTask* task = items_.back();
        items_.pop_back();
        if (ownsTasks_) {
            task->owner_ = nullptr;
            delete task;
        }
    }
    byName_.clear();
    nameIndexStale_ = false;
    firstFreeNumber_ = 1;
}

void TLaunchTasksList::Remove(TLaunchTask* task)
{
    const TCritSection guard = Lock();
    const auto found = std::find(items_.begin(), items_.end(), task);
    if (found != items_.end())
        Delete(static_cast<int>(found - items_.begin()));
}

void TLaunchTasksList::Delete(int index)
{
    TLaunchTask* task = Items(index);
    items_.erase(items_.begin() + index);
    if (!ownsTasks_)
        return;
    Forget(task);
    task->owner_ = nullptr;
    delete task;
}

void TLaunchTasksList::Exchange(int first, int second)
{
    TLaunchTask* a = Items(first);
    TLaunchTask* b = Items(second);
    std::swap(items_[static_cast<size_t>(first)], items_[static_cast<size_t>(second)]);
    // Only tasks of the same name change their order in the index.
    if (ownsTasks_ && a->Name() == b->Name())
        nameIndexStale_ = true;
}

TLaunchTask* TLaunchTasksList::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)];
}

TLaunchTask* TLaunchTasksList::FindByName(const QString& name) const
{
    if (!ownsTasks_) {
        const auto found = std::find_if(items_.begin(), items_.end(), [&](const TLaunchTask* task) {
            return task->Name() == name;
        });
        return found == items_.end() ? nullptr : *found;
    }
    if (nameIndexStale_)
        RebuildNameIndex();
    const auto found = byName_.constFind(name);
    return found == byName_.constEnd() ? nullptr : found->first();
}

QString TLaunchTasksList::NewTaskName() const
{
    const QString prefix = Localize(QStringLiteral("qr0652"), QStringLiteral("Задача"));
    if (prefix != firstFreePrefix_) {
        firstFreePrefix_ = prefix;
        firstFreeNumber_ = 1;
    }
    for (int n = firstFreeNumber_;; ++n) {
        QString candidate = prefix % QLatin1Char(' ') % QString::number(n);
        if (!FindByName(candidate)) {
            firstFreeNumber_ = n;
            return candidate;
        }
    }
}

QString TLaunchTasksList::CopyName(const QString& name) const
{
    static const QRegularExpression numbered(QStringLiteral(R"(^(.*) \((\d+)\)$)"));
    QString base = name;
    int n = 2;
    if (const QRegularExpressionMatch match = numbered.match(name); match.hasMatch()) {
        bool valid = false;
        const int number = match.captured(2).toInt(&valid);
        if (valid && number < std::numeric_limits<int>::max()) {
            base = match.captured(1);
            n = number + 1;
        }
    }
    for (;; ++n) {
        QString candidate = QStringLiteral("%1 (%2)").arg(base, QString::number(n));
        if (!FindByName(candidate))
            return candidate;
    }
}

void TLaunchTasksList::TaskRenamed()
{
    // The old name may have been a default name below the hint.
    nameIndexStale_ = true;
    firstFreeNumber_ = 1;
}

void TLaunchTasksList::Forget(TLaunchTask* task)
{
    firstFreeNumber_ = 1;
    if (nameIndexStale_)
        return;
    auto bucket = byName_.find(task->Name());
    bucket->remove(bucket->indexOf(task));
    if (bucket->isEmpty())
        byName_.erase(bucket);
}

void TLaunchTasksList::RebuildNameIndex() const
{
    byName_.clear();
    byName_.reserve(Count());
    for (TLaunchTask* task : items_)
        byName_[task->Name()].append(task);
    nameIndexStale_ = false;
}
