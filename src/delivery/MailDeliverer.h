#pragma once

#include "Clock.h"
#include "DeliveryHistory.h"
#include "DeliveryJob.h"
#include "MailQueueFile.h"
#include "MailSettings.h"

#include <QString>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// How a run's mail ended: sent, or given up with the last reply.
struct DeliveryOutcome {
    qint64 run = 0;
    QString task = {};
    bool sent = false;
    int attempts = 0;
    QString reply = {};
};

// The delivery of the runs' mail, without a thread of its own: composes each
// job, sends what is due, retries a failed attempt after growing pauses
// (the account's first pause, doubled each time) as often as the account
// allows, and keeps the queue in its file after every change so that
// nothing waiting is lost when the program ends. Each attempt and the final
// result are logged and recorded in the history's deliveries table; the
// final result also goes to `finished`. A refusal of the server (5xx) is
// final at once: the same message would be refused again.
//
// Belongs to one thread (the history's connection does).
class MailDeliverer {
public:
    // Past this many waiting messages the queue says so in the log, once.
    static constexpr std::size_t QueueWarning = 100;

    using AccountSource = std::function<MailAccount()>;
    using Finished = std::function<void(const DeliveryOutcome&)>;

    MailDeliverer(QString queueFile, QString historyFile, AccountSource account, const Clock& clock,
                  Finished finished);

    // Takes up what the file kept from the last time, due at once; logged.
    void Resume();
    // Composes the job's message and queues it, due at once; a job that
    // cannot be composed (no address, a file that cannot be read, no
    // account) fails at once.
    void Add(const DeliveryJob& job);
    // One attempt for each message that is due; stops early when `cancel`
    // is set, leaving the interrupted message as it was.
    void SendDue(const std::atomic<bool>* cancel = nullptr);
    // When the next waiting message is due; nothing when none waits.
    std::optional<SystemTimePoint> NextDue() const;
    const std::vector<QueuedMail>& Waiting() const { return queue_; }

private:
    void Save();
    void Record(const QueuedMail& mail, DeliveryState state, const QString& reply);
    void Finish(const QueuedMail& mail, bool sent, const QString& reply);
    void Fail(const DeliveryJob& job, const QString& why);

    QString queueFile_;
    DeliveryHistory history_;
    AccountSource account_;
    const Clock& clock_;
    Finished finished_;
    std::vector<QueuedMail> queue_;
    bool warnedLong_ = false;
};
