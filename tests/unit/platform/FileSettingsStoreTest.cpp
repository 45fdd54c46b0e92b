#include "FileSettingsStore.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const QString LanguageKey = QStringLiteral("\\Software\\Quorix Reporter\\Resources");

class FileSettingsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString root = dir.filePath(QStringLiteral("registry"));
    FileSettingsStore store{root};
};

TEST_F(FileSettingsStoreTest, ReadingNeverCreatesAnything)
{
    EXPECT_FALSE(store.KeyExists(LanguageKey));
    EXPECT_EQ(store.ReadString(LanguageKey, QStringLiteral("Language")), std::nullopt);
    EXPECT_FALSE(store.DeleteValue(LanguageKey, QStringLiteral("Language")));
    EXPECT_NO_THROW(store.CheckReadable()) << "a store that does not exist yet is empty";
    EXPECT_FALSE(QFile::exists(root));
}

TEST_F(FileSettingsStoreTest, WrittenValuesReadBackWhateverTheirCase)
{
    store.WriteString(LanguageKey, QStringLiteral("Language"), QStringLiteral("English"));
    EXPECT_TRUE(store.KeyExists(LanguageKey));
    EXPECT_TRUE(store.KeyExists(QStringLiteral("software\\QUORIX REPORTER")));
    EXPECT_EQ(store.ReadString(QStringLiteral("SOFTWARE\\quorix reporter\\resources"),
                               QStringLiteral("LANGUAGE")),
              QStringLiteral("English"));

    store.WriteString(LanguageKey, QStringLiteral("language"), QStringLiteral("Deutsch"));
    EXPECT_EQ(store.ReadString(LanguageKey, QStringLiteral("Language")), QStringLiteral("Deutsch"));
}

TEST_F(FileSettingsStoreTest, ValuesKeepEveryCharacter)
{
    const QString values[] = {QString(), QStringLiteral("with \"quotes\" and \\ back"),
                              QStringLiteral("two\nlines\r"), QStringLiteral("Русский = язык")};
    int n = 0;
    for (const QString& value : values)
        store.WriteString(LanguageKey, QStringLiteral("v%1").arg(n++), value);
    FileSettingsStore reopened(root);
    n = 0;
    for (const QString& value : values)
        EXPECT_EQ(reopened.ReadString(LanguageKey, QStringLiteral("v%1").arg(n++)), value);
}

TEST_F(FileSettingsStoreTest, DeletesValuesAndKeys)
{
    store.WriteString(LanguageKey, QStringLiteral("a"), QStringLiteral("1"));
    store.WriteString(LanguageKey, QStringLiteral("b"), QStringLiteral("2"));
    EXPECT_TRUE(store.DeleteValue(LanguageKey, QStringLiteral("A")));
    EXPECT_EQ(store.ReadString(LanguageKey, QStringLiteral("a")), std::nullopt);
    EXPECT_EQ(store.ReadString(LanguageKey, QStringLiteral("b")), QStringLiteral("2"));

    EXPECT_TRUE(store.DeleteKey(QStringLiteral("\\Software\\Quorix Reporter")));
    EXPECT_FALSE(store.KeyExists(LanguageKey));
    EXPECT_TRUE(store.KeyExists(QStringLiteral("\\Software")));
    EXPECT_FALSE(store.DeleteKey(QStringLiteral("\\Software\\Quorix Reporter")));
}

TEST_F(FileSettingsStoreTest, ListsAndCreatesSubkeys)
{
    EXPECT_TRUE(store.SubKeys(QStringLiteral("\\Software")).isEmpty());
    store.CreateKey(QStringLiteral("\\Software\\Hashs\\B"));
    store.CreateKey(QStringLiteral("\\software\\hashs\\A"));
    EXPECT_TRUE(store.KeyExists(QStringLiteral("\\Software\\Hashs\\a")));
    EXPECT_EQ(store.SubKeys(QStringLiteral("\\SOFTWARE\\HASHS")),
              (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(store.ReadString(QStringLiteral("\\Software\\Hashs\\A"), QStringLiteral("x")),
              std::nullopt);
}

TEST_F(FileSettingsStoreTest, KeysCannotLeaveTheRoot)
{
    EXPECT_THROW(store.WriteString(QStringLiteral("\\..\\outside"), QStringLiteral("a"),
                                   QStringLiteral("1")),
                 std::runtime_error);
    EXPECT_THROW(
        store.WriteString(QStringLiteral("\\a/b"), QStringLiteral("a"), QStringLiteral("1")),
        std::runtime_error);
    EXPECT_FALSE(store.KeyExists(QStringLiteral("\\..")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("outside"))));
    EXPECT_FALSE(store.DeleteKey(QStringLiteral("\\")));
}

TEST_F(FileSettingsStoreTest, AFailedWriteIsAnError)
{
    // A file where the store's folder belongs: fails for every user, root included.
    QFile blocker(root);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(store.WriteString(LanguageKey, QStringLiteral("a"), QStringLiteral("1")),
                 std::runtime_error);
}

TEST_F(FileSettingsStoreTest, AFileAboveTheStoreIsAnErrorNotAnEmptyStore)
{
    const QString above = dir.filePath(QStringLiteral("taskvane"));
    QFile file(above);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const FileSettingsStore hidden(QDir(above).filePath(QStringLiteral("registry")));

    const std::string expected =
        "cannot read the settings folder " + above.toStdString() + ": it is not a folder";
    try {
        (void)hidden.ReadString(LanguageKey, QStringLiteral("Language"));
        ADD_FAILURE() << "ReadString did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), expected);
    }
    try {
        hidden.CheckReadable();
        ADD_FAILURE() << "CheckReadable did not throw";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), expected);
    }
}

// A store that exists but cannot be read; the folder the error must name.
struct Unreadable {
    const char* name;
    bool needsPermissions; // root reads whatever the permissions say
    std::function<QString(const QString& root, const QString& keyFolder)> spoil;
};

class UnreadableSettingsStoreTest : public FileSettingsStoreTest,
                                    public testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableSettingsStoreTest, IsAnErrorNamingTheFolderNeverAnEmptyStore)
{
    if (GetParam().needsPermissions && ::geteuid() == 0)
        GTEST_SKIP() << "running as root, which folder permissions do not stop";
    store.WriteString(LanguageKey, QStringLiteral("Language"), QStringLiteral("English"));
    const QString keyFolder =
        QDir(root).filePath(QStringLiteral("Software/Quorix Reporter/Resources"));
    ASSERT_TRUE(QFileInfo(keyFolder).isDir());
    const QString folder = GetParam().spoil(root, keyFolder);
    const std::string expected = "cannot read the settings folder " + folder.toStdString() + ": ";

    const std::vector<std::pair<const char*, std::function<void()>>> reads{
        {"ReadString",
         [&] {
             (void)store.ReadString(LanguageKey, QStringLiteral("Language"));
         }},
        {"CheckReadable",
         [&] {
             store.CheckReadable();
         }},
        {"WriteString",
         [&] {
             store.WriteString(LanguageKey, QStringLiteral("Other"), QStringLiteral("1"));
         }},
    };
    for (const auto& [what, read] : reads) {
        try {
            read();
            ADD_FAILURE() << what << " did not throw";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected)
                << what << ": " << error.what();
        }
    }
    // Permissions back, so that the temporary folder can be removed.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(keyFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void MakeFile(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableSettingsStoreTest,
    testing::Values(Unreadable{"StoreIsAFile", false,
                               [](const QString& root, const QString&) {
                                   EXPECT_TRUE(QDir(root).removeRecursively());
                                   MakeFile(root);
                                   return root;
                               }},
                    Unreadable{"ValuesFileIsAFolder", false,
                               [](const QString&, const QString& keyFolder) {
                                   EXPECT_TRUE(
                                       QFile::remove(QDir(keyFolder).filePath("values.ini")));
                                   EXPECT_TRUE(QDir(keyFolder).mkdir("values.ini"));
                                   return keyFolder;
                               }},
                    Unreadable{"KeyFolderWithoutPermission", true,
                               [](const QString&, const QString& keyFolder) {
                                   EXPECT_TRUE(QFile::setPermissions(keyFolder, QFile::WriteOwner));
                                   return keyFolder;
                               }},
                    Unreadable{"StoreFolderWithoutPermission", true,
                               [](const QString& root, const QString&) {
                                   EXPECT_TRUE(QFile::setPermissions(root, QFile::WriteOwner));
                                   return root;
                               }}),
    [](const testing::TestParamInfo<Unreadable>& test) { return test.param.name; });

} // namespace
