#include "NotificationAreaIcon.h"

#include "FormIcons.h"
#include "LogCapture.h"
#include "ManualClock.h"
#include "UiTestSupport.h"

#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// The icon over a desktop whose notification area the test switches on.
class NotificationAreaIconTest : public ::testing::Test {
protected:
    std::unique_ptr<NotificationAreaIcon> Make()
    {
        auto icon = std::make_unique<NotificationAreaIcon>(
            ProgramIcon(), &menu, clock,
            NotificationAreaIcon::Probes{[this] { return areaAvailable; },
                                         [this] {
                                             return singleActivation;
                                         }});
        spy = std::make_unique<QSignalSpy>(icon.get(), &NotificationAreaIcon::ShowWindowRequested);
        return icon;
    }

    LogCapture log;
    QMenu menu;
    ManualClock clock;
    bool areaAvailable = false;
    bool singleActivation = false;
    std::unique_ptr<QSignalSpy> spy;
};

TEST_F(NotificationAreaIconTest, AnAreaPresentAtStartShowsTheIconAtOnce)
{
    areaAvailable = true;
    const auto icon = Make();
    EXPECT_TRUE(icon->Shown());
    EXPECT_EQ(icon->Icon()->contextMenu(), &menu);
    clock.Advance(NotificationAreaIcon::WindowAfter);
    icon->Poll();
    EXPECT_EQ(spy->count(), 0);
    EXPECT_TRUE(log.Lines().isEmpty()) << log.Lines().join(u'\n').toStdString();
}

TEST_F(NotificationAreaIconTest, AnAreaAppearingLaterGetsTheIconAndNoWindow)
{
    const auto icon = Make();
    EXPECT_FALSE(icon->Shown());
    clock.Advance(NotificationAreaIcon::WindowAfter - 1ms);
    icon->Poll();
    EXPECT_FALSE(icon->Shown());
    areaAvailable = true;
    icon->Poll();
    EXPECT_TRUE(icon->Shown());
    clock.Advance(1h);
    icon->Poll();
    EXPECT_EQ(spy->count(), 0);
    EXPECT_EQ(log.Lines(),
              QStringList({QStringLiteral("Область уведомлений недоступна"),
                           QStringLiteral("Область уведомлений появилась, значок показан")}));
}

TEST_F(NotificationAreaIconTest, NoAreaInTimeAsksForTheWindowOnceAndStillWaitsForTheArea)
{
    const auto icon = Make();
    clock.Advance(NotificationAreaIcon::WindowAfter);
    icon->Poll();
    icon->Poll();
    EXPECT_EQ(spy->count(), 1);
    areaAvailable = true;
    icon->Poll();
    EXPECT_TRUE(icon->Shown());
    EXPECT_EQ(
        log.Lines(),
        QStringList({QStringLiteral("Область уведомлений недоступна"),
                     QStringLiteral("Область уведомлений не появилась, показано главное окно"),
                     QStringLiteral("Область уведомлений появилась, значок показан")}));
}

TEST_F(NotificationAreaIconTest, ActivationsThatShowTheWindowDependOnTheKindOfArea)
{
    areaAvailable = true;
    const struct {
        bool singleActivation;
        QSystemTrayIcon::ActivationReason reason;
        int shows;
    } cases[] = {
        {false, QSystemTrayIcon::DoubleClick, 1}, {false, QSystemTrayIcon::Trigger, 0},
        {false, QSystemTrayIcon::Context, 0},     {true, QSystemTrayIcon::Trigger, 1},
        {true, QSystemTrayIcon::DoubleClick, 1},  {true, QSystemTrayIcon::MiddleClick, 0},
    };
    for (const auto& c : cases) {
        singleActivation = c.singleActivation;
        const auto icon = Make();
        emit icon->Icon()->activated(c.reason);
        EXPECT_EQ(spy->count(), c.shows) << c.singleActivation << ' ' << c.reason;
    }
}

TEST_F(NotificationAreaIconTest, MessagesShowOnlyBesideAShownIconAndAClickAsksForTheWindow)
{
    const auto icon = Make();
    QSignalSpy messages(icon.get(), &NotificationAreaIcon::MessageShown);
    icon->ShowMessage(QStringLiteral("title"), QStringLiteral("text"), QSystemTrayIcon::Critical);
    EXPECT_EQ(messages.count(), 0) << "no notification area to show it in";

    areaAvailable = true;
    icon->Poll();
    icon->ShowMessage(QStringLiteral("title"), QStringLiteral("text"), QSystemTrayIcon::Critical);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages[0][0].toString(), QStringLiteral("title"));
    EXPECT_EQ(messages[0][1].toString(), QStringLiteral("text"));
    emit icon->Icon()->messageClicked();
    EXPECT_EQ(spy->count(), 1);
}

TEST_F(NotificationAreaIconTest, AMailGivenUpNamesItsTaskAndTheServersReply)
{
    areaAvailable = true;
    const auto icon = Make();
    icon->Poll();
    QSignalSpy messages(icon.get(), &NotificationAreaIcon::MessageShown);
    icon->ShowDeliveryFailure(QStringLiteral("Смена"), QStringLiteral("RCPT failed: 550"));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages[0][0].toString(), QStringLiteral("Смена: письмо не доставлено"));
    EXPECT_EQ(messages[0][1].toString(), QStringLiteral("RCPT failed: 550"));
}

TEST_F(NotificationAreaIconTest, TheRecordsAreLocalized)
{
    const LanguageFile language({
        {QStringLiteral("qr0900"), QStringLiteral("No notification area"),
         QStringLiteral("Область уведомлений недоступна")},
    });
    const auto icon = Make();
    EXPECT_EQ(log.Lines(), QStringList{QStringLiteral("No notification area")});
}

} // namespace
