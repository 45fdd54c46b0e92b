#include "AboutForm.h"

#include "FakeClock.h"
#include "FormIcons.h"
#include "ModalDialogs.h"
#include "UiTestSupport.h"

#include <QImage>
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

TEST(ProgramIconTest, TheRenderedSheetWithItsClockComesInEverySize)
{
    const QIcon icon = ProgramIcon();
    for (const int size : ProgramIconSizes) {
        const QImage image = icon.pixmap(size, size).toImage();
        ASSERT_EQ(image.size(), QSize(size, size)) << size;
        // The clock face is orange at the same place in every size.
        const QColor face = image.pixelColor(size * 44 / 64, size * 52 / 64);
        EXPECT_GT(face.red(), 200) << size;
        EXPECT_LT(face.blue(), 100) << size;
        EXPECT_EQ(image.pixelColor(0, size - 1).alpha(), 0) << "transparent corner at " << size;
    }
    EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));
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
