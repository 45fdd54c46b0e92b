#include "TfrxResources.h"

#include "FrcReader.h"
#include "TextsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class TfrxResourcesTest : public ::testing::Test {
protected:
    TfrxResources table;
};

struct LookUpCase {
    const char* key;
    const char* defaultText;
    const char* expected;
};

TEST_F(TfrxResourcesTest, AnEmptyTableGivesTheDefaultOrTheKey)
{
    const LookUpCase cases[] = {
        {"qr0642", "Период", "Период"},  {"qr0642", "", "qr0642"},
        {"qr0642", "!Период", "Период"}, {"!qr0642", "", "qr0642"},
        {"qr0642", "!!twice", "!twice"}, {"", "", ""},
    };
    for (const LookUpCase& c : cases) {
        SCOPED_TRACE(c.key + std::string(" / ") + c.defaultText);
        EXPECT_EQ(table.Localize(c.key, c.defaultText), QString::fromUtf8(c.expected));
    }
}

TEST_F(TfrxResourcesTest, StoredTextsAreFoundWhateverTheCaseOfTheKey)
{
    table.LoadXmlText(FrcFile(R"(<StrRes Name="QR0642" Text="Period"/>
<StrRes Name="qr0643" Text="!Start"/>
<StrRes Name="qr0644" Text=""/>
<StrRes Name="Ключ" Text="Cyrillic key"/>)"));
    const LookUpCase cases[] = {
        {"qr0642", "Период", "Period"}, {"Qr0642", "", "Period"},
        {"qr0643", "Начало", "Start"},  {"qr0644", "Default", ""},
        {"КЛЮЧ", "", "Cyrillic key"},   {"qr0645", "Default", "Default"},
    };
    for (const LookUpCase& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(table.Localize(QString::fromUtf8(c.key), QString::fromUtf8(c.defaultText)),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(TfrxResourcesTest, LaterTextsReplaceEarlierOnesWhateverTheCase)
{
    table.LoadXmlText(FrcFile(R"(<StrRes Name="qr0642" Text="first"/>
<StrRes Name="QR0642" Text="second"/>)"));
    EXPECT_EQ(table.Localize("qr0642", ""), "second");
    table.AddText("Qr0642", "third");
    EXPECT_EQ(table.Localize("qr0642", ""), "third");
}

TEST_F(TfrxResourcesTest, ASecondFileKeepsTheTextsItLacks)
{
    table.LoadXmlText(
        FrcFile(R"(<StrRes Name="qr0001" Text="one"/><StrRes Name="qr0002" Text="two"/>)", "1251"));
    table.LoadXmlText(FrcFile(R"(<StrRes Name="qr0002" Text="zwei"/>)", "1252"));
    EXPECT_EQ(table.Localize("qr0001", ""), "one");
    EXPECT_EQ(table.Localize("qr0002", ""), "zwei");
    EXPECT_EQ(table.CodePage(), 1252);
}

TEST_F(TfrxResourcesTest, TextsKeepCharactersOutsideTheCodePage)
{
    table.LoadXmlText(FrcFile(R"(<StrRes Name="k" Text="日本 € ÿ 🙂"/>)"));
    EXPECT_EQ(table.Localize("k", ""), QString::fromUtf8("日本 € ÿ 🙂"));
}

TEST_F(TfrxResourcesTest, AnotherRootAddsNothingAndKeepsTheCodePage)
{
    EXPECT_EQ(table.CodePage(), 0);
    table.LoadXmlText(FrcFile("", "1251"));
    table.LoadXmlText(R"(<?xml version="1.1"?>
<resources CodePage="1252"><StrRes Name="qr0001" Text="lower"/></resources>)");
    EXPECT_EQ(table.Localize("qr0001", "default"), "default");
    EXPECT_EQ(table.CodePage(), 1251);
}

TEST_F(TfrxResourcesTest, ARefusedFileLeavesTheTableAsItWas)
{
    table.LoadXmlText(FrcFile(R"(<StrRes Name="qr0001" Text="kept"/>)", "1251"));
    // Every file changes qr0001 and adds qr0002 before the fault.
    const QByteArray entries =
        R"(<StrRes Name="qr0001" Text="changed"/><StrRes Name="qr0002" Text="new"/>)";
    const QByteArray refused[] = {
        FrcFile(entries + "<a></b>", "1252"),
        FrcFile(entries + R"(<StrRes Name="qr0003" Text="&#300;"/>)", "1252"),
        FrcFile(entries, "none"),
        FrcFile(entries).sliced(
            QByteArrayView("<?xml version=\"1.1\" encoding=\"utf-8\"?>").size()),
        FrcFile(entries).chopped(3),
    };
    for (const QByteArray& file : refused) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_THROW(table.LoadXmlText(file), FrcError);
        EXPECT_EQ(table.Localize("qr0001", ""), "kept");
        EXPECT_EQ(table.Localize("qr0002", "default"), "default");
        EXPECT_EQ(table.CodePage(), 1251);
    }
}

TEST_F(TfrxResourcesTest, LoadStreamReadsTheWholeDevice)
{
    QTemporaryDir folder;
    QFile file(folder.filePath("English.frc"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(FrcFile(R"(<StrRes Name="qr0642" Text="Period"/>)"));
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    table.LoadStream(file);
    EXPECT_EQ(table.Localize("qr0642", "Период"), "Period");
}

class LoadFileTest : public TfrxResourcesTest {
protected:
    QString Write(const QString& name, const QByteArray& content)
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    QTemporaryDir folder;
};

TEST_F(LoadFileTest, LoadsAnAcceptedFile)
{
    const QString name = Write("English.frc", FrcFile(R"(<StrRes Name="qr0642" Text="Period"/>)"));
    const LanguageLoadResult result = table.LoadFile(name);
    EXPECT_TRUE(result.loaded);
    EXPECT_EQ(result.fileName, name);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(table.Localize("qr0642", "Период"), "Period");
}

TEST_F(LoadFileTest, AMissingFileOrAFolderIsNoError)
{
    ASSERT_TRUE(QDir(folder.path()).mkdir("Folder.frc"));
    for (const QString& name : {folder.filePath("Missing.frc"), folder.filePath("Folder.frc")}) {
        SCOPED_TRACE(name.toStdString());
        const LanguageLoadResult result = table.LoadFile(name);
        EXPECT_FALSE(result.loaded);
        EXPECT_EQ(result.error, "");
    }
}

TEST_F(LoadFileTest, ARefusedFileIsReportedWithItsReason)
{
    table.AddText("qr0001", "kept");
    const QString name =
        Write("Broken.frc", FrcFile(R"(<StrRes Name="qr0001" Text="lost"/><a></b>)"));
    const LanguageLoadResult result = table.LoadFile(name);
    EXPECT_FALSE(result.loaded);
    EXPECT_EQ(result.error, "end tag </b> does not match <a> (line 3)");
    EXPECT_EQ(table.Localize("qr0001", ""), "kept");
}

TEST(ResourcesTest, TheProcessTableStartsWithTheEngineTexts)
{
    EXPECT_EQ(Resources().CodePage(), 1251);
    EXPECT_EQ(Localize(100), QString::fromUtf8("Предварительный просмотр"));
    EXPECT_EQ(Localize(142), QString::fromUtf8("Номер страницы"));
    EXPECT_EQ(Localize("ZMWHOLEPAGE", ""), QString::fromUtf8("Страница целиком"));
    EXPECT_EQ(Localize("clErrors", ""), QString::fromUtf8("Ошибки"));
    // A number that has no text yields its own digits.
    EXPECT_EQ(Localize(99), "99");
    EXPECT_EQ(Localize("qr0642", "Период"), QString::fromUtf8("Период"));
    EXPECT_EQ(&Resources(), &Resources());
}

} // namespace
