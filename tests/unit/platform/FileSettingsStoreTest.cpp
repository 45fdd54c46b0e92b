#include "FileSettingsStore.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

} // namespace
