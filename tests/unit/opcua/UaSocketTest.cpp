/*
 * Runs UaSocket over one end of a Unix socket pair, while the test reads and writes the other end
 * with plain system calls. The readyRead, drained and disconnected signals are counted in members.
 * Until turns the Qt event loop until a condition holds. With these, the tests check that queued
 * sends reach the peer in order, that closing flushes queued bytes before ending the stream, and
 * that the end of the stream is reported once and only from the event loop.
 */
#include "UaSocket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A UaSocket on one end of a connected stream pair; the test is the peer at
// the other end, without an event loop of its own.
class UaSocketTest : public ::testing::Test {
protected:
    UaSocketTest()
    {
        int ends[2] = {-1, -1};
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        socket = std::make_unique<UaSocket>(ends[0]);
        // UaSocket takes ends[0]; the test owns the peer end and closes it in the destructor,
        // unless PeerCloses already did.
        peer = ends[1];
        ::fcntl(peer, F_SETFL, O_NONBLOCK);
        QObject::connect(socket.get(), &UaSocket::readyRead, [this] { ++readable; });
        QObject::connect(socket.get(), &UaSocket::drained, [this] { ++drained; });
        QObject::connect(socket.get(), &UaSocket::disconnected, [this] { ++disconnected; });
    }

    ~UaSocketTest() override
    {
        if (peer >= 0)
            ::close(peer);
    }

    // Runs the event loop, calling step between turns, until done (or a
    // patience that only a broken socket exhausts).
    bool Until(
        const std::function<bool()>& done, const std::function<void()>& step = [] {})
    {
        const QDeadlineTimer patience(10000);
        while (!done() && !patience.hasExpired()) {
            // Each turn handles events for at most 10 ms and then runs step, for example to drain
            // the peer so the socket can write more.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            step();
        }
        // Checks once more, so a condition met on the last turn still counts.
        return done();
    }

    // Takes what the peer can read now into received; notes the end of the stream.
    void PeerReads()
    {
        char buffer[65536];
        for (;;) {
            const ssize_t count = ::recv(peer, buffer, sizeof buffer, 0);
            // Zero means the socket closed its end of the stream.
            if (count == 0)
                peerSawEnd = true;
            // A negative count is the non-blocking peer having nothing more to read, or an error;
            // either way reading stops.
            if (count <= 0)
                return;
            received.append(buffer, count);
        }
    }

    void PeerCloses()
    {
        ::close(peer);
        peer = -1;
    }

    static QByteArray Pattern(qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        // The period 251 is not a power of two, so chunks of power-of-two size that are swapped or
        // repeated would differ from the expected bytes.
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char(i % 251);
        return bytes;
    }

    // argc and argv are declared before application, because QCoreApplication keeps references to
    // them for as long as it lives.
    int argc = 1;
    char name[11] = "unit_opcua";
    char* argv[2] = {name, nullptr};
    QCoreApplication application{argc, argv};
    // Declared after application, so the socket is destroyed before the application.
    std::unique_ptr<UaSocket> socket;
    int peer = -1;
    int readable = 0;
    int drained = 0;
    int disconnected = 0;
    QByteArray received;
    bool peerSawEnd = false;
};

TEST_F(UaSocketTest, WhatTheSystemDoesNotTakeAtOnceFollowsInOrder)
{
    const QByteArray answer = Pattern(8 * 1024 * 1024);
    // The peer reads nothing yet, so Send returns with part of the 8 MiB still queued in the
    // socket.
    socket->Send(answer);
    ASSERT_GT(socket->BytesToWrite(), 0) << "the peer reads nothing yet, so the system is full";
    // Queued behind the rest of the first answer; the expected bytes check that the two are not
    // interleaved.
    socket->Send("and the next answer");
    const QByteArray expected = answer + "and the next answer";

    // The peer reads between loop turns, freeing room so the socket can write more.
    ASSERT_TRUE(Until([&] { return received.size() == expected.size(); }, [&] { PeerReads(); }));
    EXPECT_EQ(received, expected);
    // drained comes once, after the whole queue is written.
    EXPECT_TRUE(Until([&] { return drained == 1; }));
    EXPECT_EQ(socket->BytesToWrite(), 0);
    EXPECT_EQ(disconnected, 0);
}

TEST_F(UaSocketTest, ClosingSendsTheLastBytesFirstAndDropsWhatThePeerStillSends)
{
    const QByteArray last = Pattern(4 * 1024 * 1024);
    socket->Send(last);
    // The close waits for the queued bytes, and the late request from the peer must be dropped
    // unseen.
    socket->CloseAfterSending();
    ASSERT_EQ(::send(peer, "late request", 12, 0), 12);

    // The peer sees the end of the stream only after all of last has arrived.
    ASSERT_TRUE(Until([&] { return peerSawEnd; }, [&] { PeerReads(); }));
    EXPECT_EQ(received, last);
    EXPECT_EQ(readable, 0) << "nothing read after the close reaches the protocol";

    PeerCloses();
    // Once the peer closes too, disconnected arrives through the event loop.
    EXPECT_TRUE(Until([&] { return disconnected == 1; }));
}

TEST_F(UaSocketTest, ThePeersEndIsHeardOnceAndLaterThanTheCallThatFoundIt)
{
    ASSERT_EQ(::send(peer, "hello", 5, 0), 5);
    ASSERT_TRUE(Until([&] { return readable > 0; }));
    char buffer[16];
    ASSERT_EQ(socket->Receive(buffer, sizeof buffer), 5);
    EXPECT_EQ(QByteArray(buffer, 5), "hello");
    // With nothing pending, Receive returns 0, the same as at the end of the stream; IsGone tells
    // the two apart.
    EXPECT_EQ(socket->Receive(buffer, sizeof buffer), 0) << "nothing more yet";
    EXPECT_FALSE(socket->IsGone());

    PeerCloses();
    ASSERT_TRUE(Until([&] { return readable > 1; }));
    // After the peer closed, 0 now means end of stream, and IsGone reports it.
    EXPECT_EQ(socket->Receive(buffer, sizeof buffer), 0);
    EXPECT_TRUE(socket->IsGone());
    EXPECT_EQ(disconnected, 0) << "heard from the event loop, not under the caller";
    // After a send to the gone peer, disconnected still arrives only from the loop.
    socket->Send("into nothing");
    EXPECT_TRUE(Until([&] { return disconnected == 1; }));
    // One more turn shows the signal is not repeated.
    QCoreApplication::processEvents();
    EXPECT_EQ(disconnected, 1);
}

TEST_F(UaSocketTest, ASocketDeletedBeforeItsEndIsHeardTellsNobody)
{
    // Abort ends the stream at once, and deleting the socket before any loop turn must leave
    // disconnected unsent.
    socket->Abort();
    EXPECT_TRUE(socket->IsGone());
    socket.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(disconnected, 0);
    char buffer[4];
    // A read of 0 bytes is end of stream for the peer.
    EXPECT_EQ(::recv(peer, buffer, sizeof buffer, 0), 0) << "the peer sees the end";
}

} // namespace
