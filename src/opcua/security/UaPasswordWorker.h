#pragma once

#include "UaServerSecurity.h"

#include <QObject>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// One thread that checks passwords in the order asked, with a few checks
// waiting at most, so that guessers can neither hold up the server's thread
// nor queue work without end. Answers run on the thread that made the worker,
// from its event loop; those not yet run when the worker goes are dropped.
class UaPasswordWorker final : public QObject, public UaPasswordChecks {
    Q_OBJECT

public:
    // Checks running and waiting together.
    static constexpr int DefaultCapacity = 4;

    explicit UaPasswordWorker(int capacity = DefaultCapacity);
    ~UaPasswordWorker() override;
    UaPasswordWorker(const UaPasswordWorker&) = delete;
    UaPasswordWorker& operator=(const UaPasswordWorker&) = delete;

    bool Submit(Check check, Answer answer) override;

private:
    struct Job {
        Check check;
        Answer answer;
    };
    struct Done {
        Answer answer;
        std::optional<UaUser> user;
    };

    void Run();
    // Called by name, so that the call Qt queues holds nothing our code reads.
    Q_INVOKABLE void DeliverAnswers();

    const int capacity_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> waiting_;
    // Taken from the queue, not yet answered: they still count against the capacity.
    int running_ = 0;
    std::vector<Done> done_;
    bool stopping_ = false;
    std::thread thread_;
};
