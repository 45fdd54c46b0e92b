#include "UaPasswordWorker.h"

UaPasswordWorker::UaPasswordWorker(int capacity) : capacity_(capacity), thread_([this] { Run(); })
{}

UaPasswordWorker::~UaPasswordWorker()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined before QObject goes, which drops the deliveries still posted.
    thread_.join();
}

bool UaPasswordWorker::Submit(Check check, Answer answer)
{
    {
        const std::lock_guard lock(mutex_);
        if (static_cast<int>(waiting_.size()) + running_ >= capacity_)
            return false;
        waiting_.push_back({std::move(check), std::move(answer)});
    }
    wake_.notify_one();
    return true;
}

void UaPasswordWorker::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_)
                return;
            job = std::move(waiting_.front());
            waiting_.pop_front();
            ++running_;
        }
        std::optional<UaUser> user;
        try {
            user = job.check();
        } catch (const std::exception&) {
            // A store that cannot be read lets nobody in.
        }
        // Posted under the lock that DeliverAnswers takes: Qt's own hand-over
        // of the call is invisible to ThreadSanitizer, this one is not.
        const std::lock_guard lock(mutex_);
        done_.push_back({std::move(job.answer), std::move(user)});
        QMetaObject::invokeMethod(this, "DeliverAnswers", Qt::QueuedConnection);
    }
}

void UaPasswordWorker::DeliverAnswers()
{
    std::vector<Done> done;
    {
        const std::lock_guard lock(mutex_);
        done.swap(done_);
        running_ -= static_cast<int>(done.size());
    }
    for (const Done& answered : done)
        answered.answer(answered.user);
}
