// The program on a real X server (Xvfb) with and without a notification area
// (trayer, a standalone XEmbed tray).
#include "QtPrinters.h"
#include "TaskvaneProcess.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString NoArea = QStringLiteral("Область уведомлений недоступна");
const QString IconShown = QStringLiteral("Область уведомлений появилась, значок показан");
const QString WindowShown =
    QStringLiteral("Область уведомлений не появилась, показано главное окно");

// A process of the test's own, ended with it.
struct Helper {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    ~Helper()
    {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            process->waitForFinished(5000);
        }
    }
};

class DesktopTray : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "trayer", "xwininfo"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps)";
        }
        // Xvfb picks a free display and writes its number to the descriptor.
        xvfb.process->start(QStringLiteral("Xvfb"),
                            {QStringLiteral("-displayfd"), QStringLiteral("1"),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                             QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("800x600x24")});
        ASSERT_TRUE(xvfb.process->waitForReadyRead(20000)) << "Xvfb did not start";
        display = QStringLiteral(":") + QString::fromLatin1(xvfb.process->readLine().trimmed());
        sandbox.SetEnvironment(QStringLiteral("DISPLAY"), display);
        sandbox.SetEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // No session bus: the tray is an XEmbed one.
        sandbox.SetEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                               QStringLiteral("disabled:"));
    }

    void StartTray()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        tray.process->setProcessEnvironment(environment);
        tray.process->start(QStringLiteral("trayer"),
                            {QStringLiteral("--edge"), QStringLiteral("top")});
        ASSERT_TRUE(tray.process->waitForStarted());
    }

    // The window tree of the display, one window a line with its name and class.
    QString WindowTree() const
    {
        QProcess xwininfo;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        xwininfo.setProcessEnvironment(environment);
        xwininfo.start(QStringLiteral("xwininfo"),
                       {QStringLiteral("-root"), QStringLiteral("-tree")});
        xwininfo.waitForFinished(10000);
        return QString::fromUtf8(xwininfo.readAllStandardOutput());
    }

    // The lines of the window tree below trayer's panel, where icons are embedded.
    QStringList TrayerChildren() const
    {
        QStringList children;
        int trayerIndent = -1;
        for (const QString& line : WindowTree().split(u'\n')) {
            const int indent = static_cast<int>(line.size() - line.trimmed().size());
            if (trayerIndent < 0) {
                if (line.contains(QStringLiteral("(\"panel\" \"trayer\")")))
                    trayerIndent = indent;
                continue;
            }
            if (indent <= trayerIndent)
                break;
            children << line.trimmed();
        }
        return children;
    }

    bool WaitFor(const std::function<bool()>& condition) const
    {
        const QDeadlineTimer deadline(20000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    static bool HasTaskvaneWindow(const QStringList& lines)
    {
        return !lines.filter(QStringLiteral("(\"taskvane\" \"taskvane\")")).isEmpty();
    }

    // A window of the program's own directly on the screen: the main window.
    bool ShowsMainWindow() const
    {
        for (const QString& line : WindowTree().split(u'\n')) {
            // Children of the root are indented by five blanks.
            if (line.startsWith(QStringLiteral("     0x")) &&
                line.contains(QStringLiteral("\"Планировщик\": (\"taskvane\" \"taskvane\")")))
                return true;
        }
        return false;
    }

    Helper xvfb;
    Helper tray;
    QString display;
    TaskvaneSandbox sandbox;
};

TEST_F(DesktopTray, ATrayStartedAfterTheProgramGetsItsIcon)
{
    QProcess* program = sandbox.Start();
    ASSERT_TRUE(sandbox.WaitForLogLine(NoArea));
    StartTray();
    ASSERT_TRUE(sandbox.WaitForLogLine(IconShown));
    EXPECT_TRUE(WaitFor([&] { return HasTaskvaneWindow(TrayerChildren()); })) << WindowTree();
    EXPECT_EQ(sandbox.CountLogLines(WindowShown), 0);
    EXPECT_FALSE(ShowsMainWindow());
    ASSERT_TRUE(EndWith(*program, SIGINT));
}

TEST_F(DesktopTray, ATrayRunningAtStartShowsTheIconAtOnce)
{
    StartTray();
    // The panel's first child is the window that holds the tray's selection.
    ASSERT_TRUE(WaitFor([&] { return !TrayerChildren().isEmpty(); }));
    QProcess* program = sandbox.Start();
    ASSERT_TRUE(WaitFor([&] { return HasTaskvaneWindow(TrayerChildren()); })) << WindowTree();
    EXPECT_EQ(sandbox.CountLogLines(NoArea), 0);
    ASSERT_TRUE(EndWith(*program, SIGINT));
}

TEST_F(DesktopTray, WithoutATrayTheMainWindowAppears)
{
    QProcess* program = sandbox.Start();
    ASSERT_TRUE(sandbox.WaitForLogLine(NoArea));
    ASSERT_TRUE(sandbox.WaitForLogLine(WindowShown));
    EXPECT_TRUE(WaitFor([&] { return ShowsMainWindow(); })) << WindowTree();
    ASSERT_TRUE(EndWith(*program, SIGINT));
}

} // namespace
