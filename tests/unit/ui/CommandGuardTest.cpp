#include "CommandGuard.h"

#include "LogCapture.h"
#include "QtPrinters.h"
#include "UiTestSupport.h"

#include <QWidget>
#include <functional>
#include <stdexcept>

namespace {

class CommandGuardTest : public DialogTest {};

TEST_F(CommandGuardTest, AFailureIsLoggedAndShownAndGoesNoFurther)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Планировщик"));
    const struct {
        const char* situation;
        std::function<void()> body;
        bool succeeds;
        const char* reason;
    } cases[] = {
        {"done", [] {}, true, ""},
        {"a failure of the environment", [] { throw std::runtime_error("disk full"); }, false,
         "disk full"},
        {"a programming error", [] { throw std::out_of_range("index 7"); }, false, "index 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        LogCapture log;
        EXPECT_EQ(RunCommand(&window, QStringLiteral("Сохранить"), c.body), c.succeeds);
        const QList<TMessageBoxRequest> shown = TMessageBoxes::TakeUnattendedRequests();
        const QStringList lines = log.Lines();
        if (c.succeeds) {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_TRUE(lines.isEmpty());
            continue;
        }
        const QString failed =
            QStringLiteral("Команда не выполнена \"Сохранить\": ") + QString::fromUtf8(c.reason);
        EXPECT_EQ(lines, QStringList{failed});
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().owner, &window);
        EXPECT_EQ(shown.first().icon, QMessageBox::Critical);
        EXPECT_EQ(shown.first().title, QStringLiteral("Планировщик"));
        EXPECT_EQ(shown.first().text, QStringLiteral("Команда не выполнена \"Сохранить\":\n\n") +
                                          QString::fromUtf8(c.reason));
    }
}

} // namespace
