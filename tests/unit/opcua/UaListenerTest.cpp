#include "UaListener.h"

#include "QtPrinters.h"
#include "UaSocket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

class UaListenerTest : public ::testing::Test {
protected:
    UaListenerTest()
    {
        listener.onConnection = [this](qintptr descriptor, const IpAddress& peer) {
            accepted.push_back(std::make_unique<UaSocket>(descriptor));
            peers.push_back(peer.ToString());
        };
    }

    ~UaListenerTest() override
    {
        for (int client : clients)
            ::close(client);
    }

    // A client connected to the listener's port at address; -1 when the
    // system has no such address (IPv6 switched off).
    int Connect(const IpAddress& address)
    {
        const int client = ::socket(address.Family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t length = 0;
        const sockaddr_storage to = address.WithPort(listener.Port(), length);
        if (client < 0 || ::connect(client, reinterpret_cast<const sockaddr*>(&to), length) != 0) {
            ADD_FAILURE() << "cannot connect to " << address.ToString().toStdString();
            return -1;
        }
        clients.push_back(client);
        return client;
    }

    bool UntilAccepted(std::size_t count)
    {
        const QDeadlineTimer patience(10000);
        while (accepted.size() < count && !patience.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return accepted.size() == count;
    }

    int argc = 1;
    char name[11] = "unit_opcua";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
    UaListener listener;
    std::vector<std::unique_ptr<UaSocket>> accepted;
    std::vector<QString> peers;
    std::vector<int> clients;
};

} // namespace

TEST_F(UaListenerTest, ConnectionsAreHandedOverWithTheirPeersAddress)
{
    const std::optional<IpAddress> v6 = IpAddress::Parse(QStringLiteral("::1"));
    for (const IpAddress& address : {IpAddress::LocalHost(), *v6}) {
        SCOPED_TRACE(address.ToString().toStdString());
        if (!listener.Listen(address, 0)) {
            if (address.Family() == AF_INET6)
                GTEST_SKIP() << "no IPv6 loopback here: " << listener.ErrorString().toStdString();
            FAIL() << listener.ErrorString().toStdString();
        }
        EXPECT_NE(listener.Port(), 0);
        accepted.clear();
        peers.clear();
        Connect(address);
        Connect(address);
        ASSERT_TRUE(UntilAccepted(2));
        EXPECT_EQ(accepted[0]->PeerAddress(), address.ToString());
        EXPECT_EQ(accepted[1]->PeerAddress(), address.ToString());
        EXPECT_EQ(peers, std::vector<QString>(2, address.ToString()));
    }
}

TEST_F(UaListenerTest, ABusyPortIsRefusedWithTheSystemsReason)
{
    UaListener occupant;
    ASSERT_TRUE(occupant.Listen(IpAddress::LocalHost(), 0));
    EXPECT_FALSE(listener.Listen(IpAddress::LocalHost(), occupant.Port()));
    EXPECT_EQ(listener.ErrorString(), qt_error_string(EADDRINUSE));
    EXPECT_EQ(listener.Port(), 0);
    EXPECT_FALSE(listener.IsAccepting());

    // Another address of the same family is another socket.
    EXPECT_TRUE(listener.Listen(*IpAddress::Parse(QStringLiteral("127.0.0.2")), occupant.Port()))
        << listener.ErrorString().toStdString();
    EXPECT_TRUE(listener.ErrorString().isEmpty());
}

TEST_F(UaListenerTest, OutOfDescriptorsAConnectionWaitsUntilAcceptingResumes)
{
    ASSERT_TRUE(listener.Listen(IpAddress::LocalHost(), 0));
    // Also the sanitizers' first look at the listener's notifier, which needs
    // descriptors of its own (later looks are remembered).
    EXPECT_TRUE(listener.IsAccepting());
    Connect(IpAddress::LocalHost());

    // Every descriptor from the lowest free one up is beyond the limit.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    rlimit lowered = original;
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &original); });

    const QDeadlineTimer patience(10000);
    while (listener.IsAccepting() && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(listener.IsAccepting());
    EXPECT_TRUE(accepted.empty());

    restore.dismiss();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &original), 0);
    listener.ResumeAccepting();
    EXPECT_TRUE(UntilAccepted(1));
    EXPECT_TRUE(listener.IsAccepting());
}
