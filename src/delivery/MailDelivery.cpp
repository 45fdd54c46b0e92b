#include "MailDelivery.h"

#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "Planner.h"
#include "RunHistory.h"
#include "SettingsStore.h"
#include "ShiftTable.h"

#include <QDir>

MailDelivery::MailDelivery(Planner& planner, const QString& programFolder, SettingsStore& settings,
                           const Clock& clock, QObject* parent)
    : QObject(parent), planner_(planner), settings_(settings), clock_(clock)
{
    connect(&planner_, &Planner::runFinished, this,
            [this](TLaunchTask* task, const RunRecord& run) { RunFinished(*task, run); });
    const QDir folder(programFolder);
    worker_ = std::thread(&MailDelivery::Work, this, folder.filePath(MailQueueFileName()),
                          folder.filePath(RunHistory::FileName()));
}

MailDelivery::~MailDelivery()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    worker_.join();
}

void MailDelivery::RunFinished(TLaunchTask& task, const RunRecord& run)
{
    ShiftTable shifts = ShiftTable::Default();
    try {
        shifts = ReadShiftTable(settings_);
    } catch (const std::runtime_error& error) {
        shifts = ShiftTable::Unreadable(QString::fromUtf8(error.what()));
    }
    if (const std::optional<DeliveryJob> job = MakeDeliveryJob(task, run, shifts))
        Deliver(*job);
}

void MailDelivery::Deliver(const DeliveryJob& job)
{
    {
        const std::lock_guard lock(mutex_);
        inbox_.push_back(job);
    }
    wake_.notify_one();
}

void MailDelivery::Announce(const DeliveryOutcome& outcome)
{
    if (TLaunchTask* task = planner_.Tasks().FindByName(outcome.task))
        planner_.DeliveryFinished(*task, DeliveryStatusText(outcome));
    emit deliveryFinished(outcome);
}

void MailDelivery::Work(QString queueFile, QString historyFile)
{
    MailDeliverer deliverer(
        std::move(queueFile), std::move(historyFile),
        // Read at every round, so that the administrator's changes count at once.
        [this] {
            try {
                return ReadMailAccount(settings_);
            } catch (const std::runtime_error&) {
                return MailAccount{};
            }
        },
        clock_,
        [this](const DeliveryOutcome& outcome) {
            QMetaObject::invokeMethod(
                this, [this, outcome] { Announce(outcome); }, Qt::QueuedConnection);
        });
    deliverer.Resume();
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        const std::vector<DeliveryJob> jobs = std::exchange(inbox_, {});
        lock.unlock();
        for (const DeliveryJob& job : jobs)
            deliverer.Add(job);
        deliverer.SendDue(&stopping_);
        lock.lock();
        if (stopping_ || !inbox_.empty())
            continue;
        if (const std::optional<SystemTimePoint> next = deliverer.NextDue())
            wake_.wait_until(lock, *next);
        else
            wake_.wait(lock);
    }
}

QString DeliveryStatusText(const DeliveryOutcome& outcome)
{
    return outcome.sent ? SentDeliveryStatus() : FailedDeliveryStatus(outcome.reply);
}
