/*
 * Checks how language files are found and chosen. ScanLanguages lists the .frc names in a folder,
 * and LoadLanguage loads the one named under LanguageKey into a table created from that list. The
 * result reports the name, file and error. The fixture keeps a temporary program folder and
 * settings store. Its table is created lazily by the first Load, so files written after that call
 * are not seen until the table is reset.
 */
#include "Languages.h"

#include "FileSettingsStore.h"
#include "TextsTestSupport.h"
#include "TfrxResources.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The settings key whose "Language" value names the file to load.
const QString LanguageKey = QStringLiteral("\\Software\\Quorix Reporter\\Resources");

class LanguagesTest : public ::testing::Test {
protected:
    // By default the file has an empty body, which is a valid language file.
    void Write(const QString& name, const QByteArray& content = FrcFile(""))
    {
        QFile file(QDir(programFolder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    void SetLanguage(const QString& name) { store.WriteString(LanguageKey, "Language", name); }

    // A table created now, with the language files that are there now.
    LanguageLoadResult Load()
    {
        // The scan happens only when the table is created, so later calls reuse the first list of
        // files.
        if (!table)
            table = std::make_unique<TfrxResources>(ScanLanguages(programFolder.path()));
        return LoadLanguage(*table, store, programFolder.path());
    }

    QTemporaryDir programFolder;
    QTemporaryDir settingsFolder;
    FileSettingsStore store{settingsFolder.path()};
    std::unique_ptr<TfrxResources> table;
};

TEST_F(LanguagesTest, ScanNamesFilesWithOnlyTheFirstLetterInCapitals)
{
    for (const char* name : {"ENGLISH.FRC", "deutsch.frc", "русский.Frc", "my.frc.frc", "notes.txt",
                             "frc", "english.frc.bak"})
        Write(QString::fromUtf8(name));
    ASSERT_TRUE(QDir(programFolder.path()).mkdir("Folder.frc"));
    // The extension is matched in any case. The remaining name gets a capital first letter and
    // lower case after it, so "my.frc.frc" becomes "My.frc". A folder named *.frc is listed too,
    // while "frc" and ".bak" names are not. A missing folder gives an empty list.
    EXPECT_EQ(
        ScanLanguages(programFolder.path()),
        (QStringList{"Deutsch", "English", "Folder", "My.frc", QString::fromUtf8("Русский")}));
    EXPECT_EQ(ScanLanguages(programFolder.filePath("missing")), QStringList());
}

TEST_F(LanguagesTest, LoadsTheFileNamedInTheSettings)
{
    Write("English.frc", FrcFile(R"(<StrRes Name="qr0642" Text="Period"/>)"));
    SetLanguage("English");
    const LanguageLoadResult result = Load();
    EXPECT_EQ(result.languageName, "English");
    EXPECT_EQ(result.fileName, QDir(programFolder.path()).filePath("English.frc"));
    EXPECT_TRUE(result.loaded);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(table->Localize("qr0642", "Период"), "Period");
}

TEST_F(LanguagesTest, AFileNamedInOtherLetterCaseIsLoadedAsListed)
{
    struct Row {
        const char* setting;
        QStringList files;
        const char* loaded; // the file whose text is taken
    };
    // The setting is matched to a file regardless of case. When both spellings exist, the one
    // written exactly like the listed name, "English.frc", is taken. Each file's text is its own
    // name, so Localize shows which file was read.
    const Row rows[] = {
        {"English", {"ENGLISH.FRC"}, "ENGLISH.FRC"},
        {"English", {"english.frc"}, "english.frc"},
        {"ENGLISH", {"English.frc"}, "English.frc"},
        {"English", {"ENGLISH.FRC", "English.frc"}, "English.frc"},
    };
    for (const Row& row : rows) {
        // Each row has its own folder and table, apart from the fixture's.
        QTemporaryDir folder;
        for (const QString& name : row.files) {
            QFile file(QDir(folder.path()).filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(
                FrcFile(QStringLiteral(R"(<StrRes Name="qr0642" Text="%1"/>)").arg(name).toUtf8()));
        }
        SetLanguage(QString::fromUtf8(row.setting));
        TfrxResources languages(ScanLanguages(folder.path()));
        const LanguageLoadResult result = LoadLanguage(languages, store, folder.path());
        EXPECT_TRUE(result.loaded) << row.setting << " " << row.loaded;
        EXPECT_EQ(result.fileName, QDir(folder.path()).filePath(row.loaded));
        EXPECT_EQ(languages.Localize("qr0642", "Период"), row.loaded);
    }
}

TEST_F(LanguagesTest, LoadsNothingAndReportsNothingWhenThereIsNothingToLoad)
{
    struct Case {
        const char* what;
        const char* languageName; // nullptr: no key in the store
        bool withLanguageFile;
    };
    const Case cases[] = {
        {"no settings key: Russian, whose file is not there", nullptr, true},
        {"named file is missing", "Deutsch", true},
        {"empty name", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Deleting the whole tree removes any earlier Language value, and resetting the table
        // forces a fresh scan that includes English.frc.
        store.DeleteKey("\\Software");
        table.reset();
        if (c.languageName)
            SetLanguage(c.languageName);
        Write("English.frc", FrcFile(R"(<StrRes Name="qr0642" Text="Period"/>)"));
        const LanguageLoadResult result = Load();
        // With no key the name defaults to "Russian". A missing file or an empty name is not an
        // error, and the default text stays.
        EXPECT_EQ(result.languageName, c.languageName ? c.languageName : "Russian");
        EXPECT_FALSE(result.loaded);
        EXPECT_EQ(result.error, "");
        EXPECT_EQ(table->Localize("qr0642", "Период"), QString::fromUtf8("Период"));
    }
}

TEST_F(LanguagesTest, WithoutLanguageFilesWhenTheTableWasCreatedNothingIsEverLoaded)
{
    SetLanguage("English");
    // The first Load creates the table while there are no files. Writing English.frc afterwards is
    // not enough, because the table keeps its empty list.
    EXPECT_FALSE(Load().loaded);
    Write("English.frc", FrcFile(R"(<StrRes Name="qr0642" Text="Period"/>)"));
    const LanguageLoadResult result = Load();
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(table->Localize("qr0642", "Период"), QString::fromUtf8("Период"));
}

TEST_F(LanguagesTest, ANameThatIsNotAPlainFileNameIsRefused)
{
    Write("English.frc", FrcFile(R"(<StrRes Name="qr0642" Text="Period"/>)"));
    ASSERT_TRUE(QDir(programFolder.path()).mkdir("sub"));
    Write("sub/English.frc", FrcFile(R"(<StrRes Name="qr0642" Text="Sub"/>)"));
    // Names with either slash, an absolute path and ".." are refused before any file is looked
    // for, so fileName stays empty.
    for (const QString& name : {QString("sub/English"), QString("sub\\English"),
                                programFolder.filePath("English"), QString("..")}) {
        SCOPED_TRACE(name.toStdString());
        SetLanguage(name);
        const LanguageLoadResult result = Load();
        EXPECT_FALSE(result.loaded);
        EXPECT_EQ(result.fileName, "");
        EXPECT_TRUE(result.error.contains("not a plain file name")) << result.error.toStdString();
        EXPECT_EQ(table->Localize("qr0642", "Период"), QString::fromUtf8("Период"));
    }
}

TEST_F(LanguagesTest, ARefusedFileComesBackForTheLog)
{
    Write("English.frc", "<Resources CodePage=\"1251\"/>");
    SetLanguage("English");
    const LanguageLoadResult result = Load();
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(LanguageRefusalRecord(result),
              QString::fromUtf8("Файл языка отвергнут: %1: no XML declaration (line 1)")
                  .arg(result.fileName));
}

TEST_F(LanguagesTest, TheRecordOfARefusedNameShowsTheReason)
{
    SetLanguage("../English");
    Write("English.frc");
    // A refused name has no file, so the record gives only the reason.
    EXPECT_EQ(LanguageRefusalRecord(Load()),
              QString::fromUtf8(
                  "Файл языка отвергнут: language name \"../English\" is not a plain file name"));
}

TEST_F(LanguagesTest, TheProcessWideLoadRemembersTheLanguageName)
{
    SetLanguage("English");
    // The two-argument form loads into the process-wide table and remembers the name for
    // LanguageName(). Once the key is gone, it falls back to "Russian".
    EXPECT_EQ(LoadLanguage(store, programFolder.path()).languageName, "English");
    EXPECT_EQ(LanguageName(), "English");
    store.DeleteKey(LanguageKey);
    LoadLanguage(store, programFolder.path());
    EXPECT_EQ(LanguageName(), "Russian") << "the default when none is chosen";
}

} // namespace
