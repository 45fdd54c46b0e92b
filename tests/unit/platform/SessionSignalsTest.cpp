#include "SessionSignals.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>

namespace {

TEST(SessionSignals, InterruptAndSessionEndArriveAsQtSignals)
{
    int argc = 1;
    char name[] = "unit_platform";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    SessionSignals watcher;
    QSignalSpy interrupts(&watcher, &SessionSignals::InterruptRequested);
    QSignalSpy sessionEnds(&watcher, &SessionSignals::SessionEnding);

    struct Case {
        int signal;
        int interrupts;
        int sessionEnds;
    };
    const Case cases[] = {{SIGINT, 1, 0}, {SIGTERM, 1, 1}, {SIGHUP, 1, 2}};
    for (const Case& c : cases) {
        std::raise(c.signal);
        QSignalSpy& arriving = c.signal == SIGINT ? interrupts : sessionEnds;
        EXPECT_TRUE(arriving.wait(5000)) << c.signal;
        EXPECT_EQ(interrupts.count(), c.interrupts) << c.signal;
        EXPECT_EQ(sessionEnds.count(), c.sessionEnds) << c.signal;
    }
}

} // namespace
