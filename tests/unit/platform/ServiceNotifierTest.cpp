#include "ServiceNotifier.h"

#include "NotifySocket.h"
#include "QtPrinters.h"

#include <QByteArray>
#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

class ServiceNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(socket.Bound());
        qputenv("NOTIFY_SOCKET", socket.Path());
    }
    void TearDown() override
    {
        for (const char* variable : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"})
            qunsetenv(variable);
    }

    int argc = 1;
    char name[14] = "unit_platform";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    NotifySocket socket;
    ServiceNotifier notifier;
};

TEST_F(ServiceNotifierTest, EachStateReachesTheManagerAsOneDatagram)
{
    struct Row {
        const char* what;
        std::function<void(ServiceNotifier&)> send;
        QByteArray datagram;
    };
    const Row rows[] = {
        {"ready", [](ServiceNotifier& n) { n.Ready(QStringLiteral("3 задачи")); },
         QStringLiteral("READY=1\nSTATUS=3 задачи").toUtf8()},
        {"a status of two lines",
         [](ServiceNotifier& n) { n.Status(QStringLiteral("planning\nstopped")); },
         "STATUS=planning stopped"},
        {"reloading", [](ServiceNotifier& n) { n.Reloading(); }, "RELOADING=1"},
        {"stopping", [](ServiceNotifier& n) { n.Stopping(); }, "STOPPING=1"},
        {"watchdog", [](ServiceNotifier& n) { n.Watchdog(); }, "WATCHDOG=1"},
    };
    EXPECT_TRUE(ServiceNotifier::Listening());
    for (const Row& row : rows) {
        row.send(notifier);
        EXPECT_EQ(socket.Take(), row.datagram) << row.what;
    }
    EXPECT_EQ(socket.Take(), std::nullopt);
}

TEST_F(ServiceNotifierTest, WithoutAManagerNothingIsSent)
{
    qunsetenv("NOTIFY_SOCKET");
    EXPECT_FALSE(ServiceNotifier::Listening());
    notifier.Ready(QStringLiteral("ready"));
    notifier.Stopping();
    EXPECT_EQ(socket.Take(), std::nullopt);
}

TEST_F(ServiceNotifierTest, TheWatchdogIsThisProcesssOnly)
{
    struct Row {
        const char* what;
        QByteArray usec;
        QByteArray pid;
        std::chrono::microseconds timeout;
    };
    const QByteArray self = QByteArray::number(::getpid());
    const Row rows[] = {
        {"this process", "4000000", self, std::chrono::seconds(4)},
        {"any process", "4000000", "", std::chrono::seconds(4)},
        {"the parent", "4000000", QByteArray::number(::getppid()), {}},
        {"no time", "", self, {}},
        {"a time that is no number", "soon", self, {}},
    };
    for (const Row& row : rows) {
        for (const auto& [variable, value] :
             {std::pair{"WATCHDOG_USEC", row.usec}, std::pair{"WATCHDOG_PID", row.pid}}) {
            if (value.isEmpty())
                qunsetenv(variable);
            else
                qputenv(variable, value);
        }
        EXPECT_EQ(ServiceNotifier::WatchdogTimeout(), row.timeout) << row.what;
    }
}

TEST_F(ServiceNotifierTest, AWatchedServicePingsAtOnceAndThenFromItsEventLoop)
{
    qputenv("WATCHDOG_USEC", "2000");
    qputenv("WATCHDOG_PID", QByteArray::number(::getpid()));
    notifier.StartWatchdog();
    EXPECT_EQ(socket.Take(), QByteArray("WATCHDOG=1"));
    // The next ping comes from the event loop, never from the call above.
    EXPECT_EQ(socket.Take(), std::nullopt);
    while (true) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (const std::optional<QByteArray> ping = socket.Take()) {
            EXPECT_EQ(*ping, QByteArray("WATCHDOG=1"));
            break;
        }
    }
}

TEST_F(ServiceNotifierTest, AnUnwatchedServiceStartsNoWatchdog)
{
    notifier.StartWatchdog();
    QCoreApplication::processEvents();
    EXPECT_EQ(socket.Take(), std::nullopt);
}

} // namespace
