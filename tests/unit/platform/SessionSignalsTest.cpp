#include "SessionSignals.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>
#include <csignal>
#include <gtest/gtest.h>

namespace {

class SessionSignalsTest : public ::testing::Test {
protected:
    int argc = 1;
    char name[14] = "unit_platform";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    SessionSignals watcher;
    QSignalSpy orderlyEnds{&watcher, &SessionSignals::OrderlyEndRequested};
    QSignalSpy sessionEnds{&watcher, &SessionSignals::SessionEnding};
};

TEST_F(SessionSignalsTest, OnlySigtermEndsTheSessionAmongTheSignals)
{
    struct Case {
        int signal;
        int orderlyEnds;
        int sessionEnds;
    };
    // SIGHUP comes from a closed terminal, not from a session's end.
    const Case cases[] = {{SIGINT, 1, 0}, {SIGHUP, 2, 0}, {SIGTERM, 2, 1}};
    for (const Case& c : cases) {
        std::raise(c.signal);
        QSignalSpy& arriving = c.signal == SIGTERM ? sessionEnds : orderlyEnds;
        EXPECT_TRUE(arriving.wait(5000)) << c.signal;
        EXPECT_EQ(orderlyEnds.count(), c.orderlyEnds) << c.signal;
        EXPECT_EQ(sessionEnds.count(), c.sessionEnds) << c.signal;
    }
}

TEST(ServiceSignals, SighupReloadsAndSigtermEndsInOrder)
{
    int argc = 1;
    char name[14] = "unit_platform";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    SessionSignals watcher(SignalMeaning::Service);
    QSignalSpy orderlyEnds{&watcher, &SessionSignals::OrderlyEndRequested};
    QSignalSpy sessionEnds{&watcher, &SessionSignals::SessionEnding};
    QSignalSpy reloads{&watcher, &SessionSignals::ReloadRequested};
    struct Case {
        int signal;
        int orderlyEnds;
        int reloads;
    };
    const Case cases[] = {{SIGHUP, 0, 1}, {SIGTERM, 1, 1}, {SIGINT, 2, 1}, {SIGHUP, 2, 2}};
    for (const Case& c : cases) {
        std::raise(c.signal);
        QSignalSpy& arriving = c.signal == SIGHUP ? reloads : orderlyEnds;
        EXPECT_TRUE(arriving.wait(5000)) << c.signal;
        EXPECT_EQ(orderlyEnds.count(), c.orderlyEnds) << c.signal;
        EXPECT_EQ(reloads.count(), c.reloads) << c.signal;
    }
    EXPECT_EQ(sessionEnds.count(), 0);
}

TEST_F(SessionSignalsTest, TheSessionManagersDieEndsTheSessionAndTheProgramsOwnQuitDoesNot)
{
    QObject& filter = watcher;
    // The window system delivers the session manager's final request as a
    // Quit to the application; it is taken before the application acts on it.
    QEvent die(QEvent::Quit);
    QSpontaneKeyEvent::setSpontaneous(&die);
    EXPECT_TRUE(filter.eventFilter(&app, &die));
    EXPECT_EQ(sessionEnds.count(), 1);
    QEvent other(QEvent::Timer);
    EXPECT_FALSE(filter.eventFilter(&app, &other));

    // Qt delivers the program's own quit the same way; it ends the loop in order.
    bool loopEnded = false;
    QTimer::singleShot(0, [&] {
        SessionSignals::QuitEventLoop();
        loopEnded = true;
    });
    QTimer::singleShot(30000, &app, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(loopEnded);
    EXPECT_EQ(sessionEnds.count(), 1);
    EXPECT_EQ(orderlyEnds.count(), 0);
}

} // namespace
