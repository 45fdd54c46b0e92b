// The language files that ship with the program: readable, complete, and in
// the words they promise.

#include "FileSettingsStore.h"
#include "Languages.h"
#include "TfrxResources.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gathers every key named in the program's sources with three patterns, then loads each shipped
// file as the program does. It checks that no key is missing, that English texts have no Cyrillic,
// that Russian texts avoid "Windows", and that product names agree. A final test copies only the
// Russian file into a fresh folder and loads it with empty settings.
const QString Shipped = QStringLiteral(TASKVANE_SOURCE_DIR "/data/languages");

// Every key the program's sources name: qr keys anywhere, and the named keys
// they pass to Localize and the report engine's texts.
QSet<QString> KeysOfTheProgram()
{
    QSet<QString> keys;
    // Matches a quoted qr key with exactly four digits.
    const QRegularExpression qrKey(QStringLiteral(R"re("(qr\d{4})")re"));
    // Only keys given to Localize as a QStringLiteral literal are found.
    const QRegularExpression namedKey(QStringLiteral(R"re(Localize\(QStringLiteral\("(\w+)"\))re"));
    const QRegularExpression engineKey(QStringLiteral(R"re(<StrRes Name="(\w+)")re"));
    for (const char* folder : {"/src", "/tools"}) {
        QDirIterator files(QStringLiteral(TASKVANE_SOURCE_DIR) + QLatin1String(folder),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // EXPECT rather than ASSERT, so an unreadable file is reported while the scan goes on
            // over the rest.
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            for (const QRegularExpression* pattern : {&qrKey, &namedKey, &engineKey}) {
                for (const QRegularExpressionMatch& match : pattern->globalMatch(text))
                    keys.insert(match.captured(1));
            }
        }
    }
    return keys;
}

// The texts of a shipped file, loaded as the program loads it.
class ShippedLanguage {
public:
    explicit ShippedLanguage(const QString& name)
    {
        const LanguageLoadResult result = table.LoadFile(QDir(Shipped).filePath(name + ".frc"));
        EXPECT_TRUE(result.loaded) << name.toStdString() << ": " << result.error.toStdString();
    }

    // The file's text, or nothing when it lacks the key.
    std::optional<QString> Text(const QString& key) const
    {
        // The sentinel comes back only when the key is absent, provided no file text equals it.
        const QString missing = QStringLiteral("\x01missing");
        const QString text = table.Localize(key, missing);
        return text == missing ? std::nullopt : std::optional(text);
    }

private:
    // The table is given the language names, as ScanLanguages would list them.
    TfrxResources table{{QStringLiteral("Russian"), QStringLiteral("English")}};
};

TEST(LanguageFilesTest, BothFilesHaveEveryKeyTheProgramUses)
{
    const QSet<QString> keys = KeysOfTheProgram();
    // This guards against the patterns silently finding nothing, which would let every check below
    // pass vacuously.
    ASSERT_GT(keys.size(), 250);
    for (const char* name : {"Russian", "English"}) {
        const ShippedLanguage language(QString::fromLatin1(name));
        for (const QString& key : keys)
            EXPECT_TRUE(language.Text(key)) << name << " lacks " << key.toStdString();
    }
}

TEST(LanguageFilesTest, TheEnglishFileIsEnglishAndTheRussianOneNamesNoOtherPlatform)
{
    const QSet<QString> keys = KeysOfTheProgram();
    const ShippedLanguage english(QStringLiteral("English"));
    const ShippedLanguage russian(QStringLiteral("Russian"));
    const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    for (const QString& key : keys) {
        // A missing key becomes an empty string and passes here. The previous test covers missing
        // keys.
        const QString englishText = english.Text(key).value_or(QString());
        EXPECT_FALSE(englishText.contains(cyrillic)) << key.toStdString() << ": untranslated";
        const QString russianText = russian.Text(key).value_or(QString());
        EXPECT_FALSE(russianText.contains(QStringLiteral("Windows"), Qt::CaseInsensitive))
            << key.toStdString();
    }
    EXPECT_EQ(russian.Text(QStringLiteral("qr0667")),
              QStringLiteral("Запускать при входе в систему"));
    // Window title, tray tooltip and About box name the product alike.
    for (const ShippedLanguage* language : {&english, &russian}) {
        EXPECT_EQ(language->Text(QStringLiteral("qr0657")), QStringLiteral("Taskvane"));
        for (const char* key : {"qr0658", "qr0662"})
            EXPECT_TRUE(language->Text(QString::fromLatin1(key))
                            .value_or(QString())
                            .startsWith(QStringLiteral("Taskvane")))
                << key;
    }
}

TEST(LanguageFilesTest, AFreshInstallSpeaksTheRussianFile)
{
    QTemporaryDir programFolder;
    QTemporaryDir settingsFolder;
    ASSERT_TRUE(QFile::copy(QDir(Shipped).filePath(QStringLiteral("Russian.frc")),
                            QDir(programFolder.path()).filePath(QStringLiteral("Russian.frc"))));
    // The settings folder is empty, so no language has been chosen.
    const FileSettingsStore store(settingsFolder.path());
    TfrxResources table(ScanLanguages(programFolder.path()));
    const LanguageLoadResult result = LoadLanguage(table, store, programFolder.path());
    EXPECT_TRUE(result.loaded) << result.error.toStdString();
    EXPECT_EQ(result.languageName, QStringLiteral("Russian")) << "no language chosen yet";
    // The default passed in differs from the file's text, so a match proves the file was read.
    EXPECT_EQ(
        table.Localize(QStringLiteral("qr0667"), QStringLiteral("Запускать при старте Windows")),
        QStringLiteral("Запускать при входе в систему"));
}

} // namespace
