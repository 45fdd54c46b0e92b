#include "AboutForm.h"

#include "FakeClock.h"
#include "ModalDialogs.h"
#include "UiTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <ctime>

namespace {

class AboutFormTest : public DialogTest {
protected:
    AboutFormTest() { clock.SetLocal({.year = 2031, .month = 1, .day = 1}); }

    static QString Text(const TAboutForm& form, const char* label)
    {
        return Find<QLabel>(form, label)->text();
    }

    FakeClock clock;
};

TEST_F(AboutFormTest, ShowsNameVersionAndTheOwnerWithTheCurrentYear)
{
    const TAboutForm form(nullptr, clock);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Планировщик"));
    EXPECT_EQ(Text(form, "SoftNameLabel"), QStringLiteral("Планировщик генератора отчетов"));
    EXPECT_EQ(Text(form, "AboutLabel"),
              QStringLiteral("Версия продукта: ") + QStringLiteral(TASKVANE_TEST_VERSION));
    EXPECT_TRUE(Text(form, "CompanyLabel").endsWith(QStringLiteral(", 2031 г.")))
        << Text(form, "CompanyLabel");
    EXPECT_EQ(Find<QPushButton>(form, "CloseButton")->text(), QStringLiteral("Закрыть"));
    EXPECT_FALSE(Find<QLabel>(form, "Image1")->pixmap().isNull());
}

// The process's time zone for one test.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
        : saved_(qgetenv("TZ")), wasSet_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZone()
    {
        if (wasSet_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    QByteArray saved_;
    bool wasSet_;
};

TEST_F(AboutFormTest, YearIsTheLocalYearOfNow)
{
    const TimeZone moscow("Europe/Moscow");
    // 31 December 21:30 UTC is already New Year's Day in Moscow.
    clock.Set(std::chrono::sys_days{std::chrono::year{2030} / 12 / 31} + std::chrono::hours{21} +
              std::chrono::minutes{30});
    const TAboutForm form(nullptr, clock);
    EXPECT_TRUE(Text(form, "CompanyLabel").endsWith(QStringLiteral(", 2031 г.")))
        << Text(form, "CompanyLabel");
}

TEST_F(AboutFormTest, TextsComeFromTheLanguageFile)
{
    const LanguageFile language({
        {QStringLiteral("qr0662"), QStringLiteral("Report scheduler"),
         QStringLiteral("Планировщик генератора отчетов")},
        {QStringLiteral("qr0171"), QStringLiteral("Product version"),
         QStringLiteral("Версия продукта")},
        {QStringLiteral("qr0172"), QStringLiteral("(c) Quorix"), QStringLiteral("© Кворикс")},
        {QStringLiteral("qr0462"), QStringLiteral("y."), QStringLiteral("г.")},
        {QStringLiteral("qr0661"), QStringLiteral("Close"), QStringLiteral("Закрыть")},
        {QStringLiteral("qr0657"), QStringLiteral("Scheduler"), QStringLiteral("Планировщик")},
    });
    const TAboutForm form(nullptr, clock);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Scheduler"));
    EXPECT_EQ(Text(form, "SoftNameLabel"), QStringLiteral("Report scheduler"));
    EXPECT_EQ(Text(form, "AboutLabel"),
              QStringLiteral("Product version: ") + QStringLiteral(TASKVANE_TEST_VERSION));
    EXPECT_EQ(Text(form, "CompanyLabel"), QStringLiteral("(c) Quorix, 2031 y."));
    EXPECT_EQ(Find<QPushButton>(form, "CloseButton")->text(), QStringLiteral("Close"));
}

TEST_F(AboutFormTest, CloseButtonClosesTheBox)
{
    SetNextModalHandler([](QDialog& dialog) {
        EXPECT_EQ(AboutForm, &dialog);
        Find<QPushButton>(dialog, "CloseButton")->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    ShowAboutForm(nullptr);
    EXPECT_EQ(AboutForm, nullptr);
}

} // namespace
