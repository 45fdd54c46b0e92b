#pragma once

#include "Clock.h"
#include "DeliveryJob.h"
#include "MailDeliverer.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class Planner;
class SettingsStore;
class TLaunchTask;
struct RunRecord;

// The mail of finished runs, sent on a thread of its own so that a slow or
// silent mail server never holds up planning. Listens to the Planner's
// runFinished; the final result of each message is told to the task's run
// status (LastDelivery) and as deliveryFinished. Messages still waiting when
// it ends stay in the program folder's queue file and go out after the next
// start. No widgets: the desktop program and the service use it alike.
//
// Main-thread object.
class MailDelivery final : public QObject {
    Q_OBJECT

public:
    MailDelivery(Planner& planner, const QString& programFolder, SettingsStore& settings,
                 const Clock& clock = TheSystemClock(), QObject* parent = nullptr);
    ~MailDelivery() override;
    MailDelivery(const MailDelivery&) = delete;
    MailDelivery& operator=(const MailDelivery&) = delete;

    // Queues the job for the worker.
    void Deliver(const DeliveryJob& job);

signals:
    // A run's mail was sent or given up (main thread).
    void deliveryFinished(const DeliveryOutcome& outcome);

private:
    void RunFinished(TLaunchTask& task, const RunRecord& run);
    void Announce(const DeliveryOutcome& outcome);
    void Work(QString queueFile, QString historyFile);

    Planner& planner_;
    SettingsStore& settings_;
    const Clock& clock_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<DeliveryJob> inbox_; // guarded by mutex_
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

// The text of the LastDelivery status: "sent", or "failed: " and the reply.
QString DeliveryStatusText(const DeliveryOutcome& outcome);
