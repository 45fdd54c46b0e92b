/*
 * Tests a worker that runs password checks off the calling thread and delivers each answer through
 * the Qt event loop on the application's thread. The fixture creates the QCoreApplication and
 * records each answer as the user's name, or a dash when there is no user. Tests submit checks,
 * pump events with UntilAnswered, and compare the recorded order.
 */
#include "UaPasswordWorker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <future>
#include <gtest/gtest.h>

namespace {

class UaPasswordWorkerTest : public ::testing::Test {
protected:
    // Runs the event loop until count answers have come; false when they do not.
    bool UntilAnswered(std::size_t count)
    {
        // The ten-second deadline and the 10 ms processing slices make a worker that never answers
        // fail the test instead of hanging it.
        const QDeadlineTimer patience(10000);
        while (answers.size() < count && !patience.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return answers.size() == count;
    }

    UaPasswordChecks::Answer Recorder()
    {
        return [this](const std::optional<UaUser>& user) {
            // Each answer must arrive on the thread that owns the application, never on the
            // worker's thread.
            EXPECT_EQ(QThread::currentThread(), application.thread());
            answers.push_back(user ? user->name : QStringLiteral("-"));
        };
    }

    // QCoreApplication keeps a reference to argc and uses argv, so both are declared before
    // application and live as long as it does.
    int argc = 1;
    char name[11] = "unit_opcua";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
    std::vector<QString> answers;
};

} // namespace

TEST_F(UaPasswordWorkerTest, ChecksRunElsewhereAndAnswerOnTheOwnersThreadInOrder)
{
    UaPasswordWorker worker;
    const std::thread::id owner = std::this_thread::get_id();
    // Starts true; any check that runs on the test's own thread clears it.
    std::atomic<bool> elsewhere{true};
    const auto check = [&](const char* user) {
        // Captures user by value because the outer lambda's parameter is gone when the check runs.
        // An empty name yields no user, which is recorded as "-".
        return [&, user]() -> std::optional<UaUser> {
            if (std::this_thread::get_id() == owner)
                elsewhere = false;
            if (*user == '\0')
                return std::nullopt;
            return UaUser{QString::fromLatin1(user), UaRole::Read};
        };
    };
    ASSERT_TRUE(worker.Submit(check("first"), Recorder()));
    ASSERT_TRUE(worker.Submit(check(""), Recorder()));
    ASSERT_TRUE(worker.Submit(check("third"), Recorder()));
    // Nothing is answered inside Submit, only from the event loop.
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(UntilAnswered(3));
    EXPECT_EQ(answers, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("-"),
                                             QStringLiteral("third")}));
    EXPECT_TRUE(elsewhere);
}

TEST_F(UaPasswordWorkerTest, AFullQueueRefusesUntilAnAnswerIsDelivered)
{
    // With room for 2, both held checks block on the promise, so a third submission is expected to
    // be refused.
    UaPasswordWorker worker(2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const auto held = [released]() -> std::optional<UaUser> {
        released.wait();
        return UaUser{QStringLiteral("held"), UaRole::Operate};
    };
    ASSERT_TRUE(worker.Submit(held, Recorder()));
    ASSERT_TRUE(worker.Submit(held, Recorder()));
    int refusedRan = 0;
    // A refused check must never run, which refusedRan confirms at the end.
    EXPECT_FALSE(worker.Submit(
        [&]() -> std::optional<UaUser> {
            ++refusedRan;
            return std::nullopt;
        },
        Recorder()));
    release.set_value();
    ASSERT_TRUE(UntilAnswered(2));
    // Room again once the answers are out.
    ASSERT_TRUE(worker.Submit(held, Recorder()));
    ASSERT_TRUE(UntilAnswered(3));
    EXPECT_EQ(refusedRan, 0);
}

TEST_F(UaPasswordWorkerTest, AFailingCheckLetsNobodyIn)
{
    UaPasswordWorker worker;
    ASSERT_TRUE(worker.Submit(
        []() -> std::optional<UaUser> { throw std::runtime_error("store unreadable"); },
        Recorder()));
    ASSERT_TRUE(UntilAnswered(1));
    EXPECT_EQ(answers.front(), QStringLiteral("-"));
}

TEST_F(UaPasswordWorkerTest, AnswersNotYetDeliveredAreDroppedWithTheWorker)
{
    std::atomic<bool> checked{false};
    {
        UaPasswordWorker worker;
        ASSERT_TRUE(worker.Submit(
            [&]() -> std::optional<UaUser> {
                checked = true;
                return UaUser{QStringLiteral("late"), UaRole::Read};
            },
            Recorder()));
        // Waits until the check has run elsewhere, so its answer is pending when the worker is
        // destroyed. The processEvents call afterwards must then deliver nothing.
        while (!checked)
            QThread::yieldCurrentThread();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.empty());
}
