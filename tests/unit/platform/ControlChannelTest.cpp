#include "ControlClient.h"
#include "ControlServer.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

class ControlChannelTest : public ::testing::Test {
protected:
    // The client blocks, so it asks from a thread while the server's loop turns here.
    QByteArray Ask(const QByteArray& request)
    {
        QByteArray answer;
        QString failure;
        QThread* asking = QThread::create([&] {
            try {
                answer = AskControlChannel(path, request, 20s);
            } catch (const std::runtime_error& error) {
                failure = QString::fromUtf8(error.what());
            }
        });
        asking->start();
        while (!asking->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        asking->wait();
        delete asking;
        EXPECT_EQ(failure, QString());
        return answer;
    }

    int argc = 1;
    char programName[14] = "unit_platform";
    char* argv[2] = {programName, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("tkvn.sock"));
    QList<QByteArray> requests;
    ControlServer server{[this](const QByteArray& request) {
        requests << request;
        // Longer than a socket buffer, so that the answer goes out in parts.
        return request == "status" ? QByteArray(600 * 1024, 's') : QByteArray("ok\n" + request);
    }};
};

TEST_F(ControlChannelTest, EachRequestGetsItsWholeAnswer)
{
    ASSERT_EQ(server.Listen(path), QString());
    EXPECT_EQ(QFileInfo(path).permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions())
        << "only the user may open the socket";
    EXPECT_EQ(Ask("reload"), QByteArray("ok\nreload"));
    EXPECT_EQ(Ask("status"), QByteArray(600 * 1024, 's'));
    EXPECT_EQ(requests, (QList<QByteArray>{"reload", "status"}));
}

TEST_F(ControlChannelTest, ASocketLeftByAnEarlierHolderIsReplacedButNoOtherFile)
{
    // A holder killed outright leaves its socket behind.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QFile::encodeName(path).toStdString().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(stale);
    ASSERT_EQ(server.Listen(path), QString());
    EXPECT_EQ(Ask("reload"), QByteArray("ok\nreload"));

    const QString file = folder.filePath(QStringLiteral("file.sock"));
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    ControlServer other{[](const QByteArray&) {
        return QByteArray();
    }};
    EXPECT_TRUE(other.Listen(file).endsWith(QStringLiteral("it is not a socket")));
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST_F(ControlChannelTest, NobodyListeningIsAFailureThatNamesThePath)
{
    try {
        AskControlChannel(path, "status", 1s);
        FAIL() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(path)) << error.what();
    }
}

TEST_F(ControlChannelTest, AnotherUserIsNotAnsweredEvenWhereTheSocketLetsHimIn)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "only root can ask as another user";
    ASSERT_EQ(server.Listen(path), QString());
    // As if the mode had been widened: the server itself must still refuse.
    ASSERT_EQ(::chmod(folder.path().toLocal8Bit().constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    const pid_t asker = ::fork();
    ASSERT_GE(asker, 0);
    if (asker == 0) {
        constexpr uid_t Nobody = 65534;
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(2);
        try {
            ::_exit(AskControlChannel(path, "status", 20s).isEmpty() ? 0 : 1);
        } catch (const std::runtime_error&) {
            ::_exit(0); // the connection was dropped
        }
    }
    int status = 0;
    while (::waitpid(asker, &status, WNOHANG) == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "another user got an answer";
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(ControlChannelTest, ARequestLongerThanAnyIsDroppedUnanswered)
{
    ASSERT_EQ(server.Listen(path), QString());
    QByteArray answer;
    bool failed = false;
    QThread* asking = QThread::create([&] {
        try {
            answer = AskControlChannel(path, QByteArray(ControlServer::LongestRequest, 'x'), 20s);
        } catch (const std::runtime_error&) {
            failed = true;
        }
    });
    asking->start();
    while (!asking->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    asking->wait();
    delete asking;
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_TRUE(failed || answer.isEmpty());
}

} // namespace
