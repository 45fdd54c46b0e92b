/*
 * Checks which locale Qt's own texts follow, and that InstallQtTranslations loads Qt's catalogs.
 * The locale is that of a loaded language file. A file that was refused, an empty result or a name
 * that is not a known language falls back to Russian, the language of the default texts.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(QtTranslations, QtSpeaksTheLanguageInUseRussianByDefault)
{
    const struct {
        LanguageLoadResult language;
        QLocale::Language expected;
    } cases[] = {
        {{}, QLocale::Russian},
        {{QStringLiteral("English"), QStringLiteral("English.frc"), true, {}}, QLocale::English},
        {{QStringLiteral("Ukrainian"), QStringLiteral("Ukrainian.frc"), true, {}},
         QLocale::Ukrainian},
        // A refused file leaves the default texts, which are Russian.
        {{QStringLiteral("English"), QStringLiteral("English.frc"), false, QStringLiteral("bad")},
         QLocale::Russian},
        {{QStringLiteral("Plant"), QStringLiteral("Plant.frc"), true, {}}, QLocale::Russian},
        {{QStringLiteral("C"), QStringLiteral("C.frc"), true, {}}, QLocale::Russian},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtTextsLocale(c.language).language(), c.expected)
            << c.language.languageName.toStdString();
}

TEST(QtTranslations, TheStandardButtonsOfQtAreTranslated)
{
    int argc = 1;
    char name[] = "unit_texts";
    char* argv[] = {name, nullptr};
    // A QCoreApplication must exist for the translators to be installed and for translate to use
    // them.
    QCoreApplication application(argc, argv);

    ASSERT_TRUE(InstallQtTranslations(QLocale(QLocale::Russian)))
        << "Qt's translations are missing: scripts/install-deps installs qt6-translations-l10n";
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Отмена"));

    // A folder without catalogs leaves Qt's own English.
    const QTemporaryDir empty;
    // It returns false when the folder has no catalogs, and the earlier Russian translation no
    // longer applies, as the "Cancel" check shows.
    EXPECT_FALSE(InstallQtTranslations(QLocale(QLocale::Russian), empty.path()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

} // namespace
