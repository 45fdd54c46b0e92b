#include "PasswordKeys.h"

#include "FileSettingsStore.h"
#include "QtPrinters.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(PasswordKeys, DigestsAreTheMd5OfTheWindows1251Bytes)
{
    EXPECT_EQ(PasswordDigestHex(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(PasswordDigestHex(QStringLiteral("abc")),
              QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
    EXPECT_EQ(PasswordDigestHex(QStringLiteral("пароль")),
              QStringLiteral("749789E4982B0C563F6729AAC100A614"));
}

TEST(PasswordKeys, APasswordIsValidWhileItsKeyExists)
{
    QTemporaryDir dir;
    FileSettingsStore settings(dir.filePath(QStringLiteral("registry")));
    EXPECT_FALSE(IsPasswordValid(settings, QStringLiteral("пароль")));
    EXPECT_TRUE(PasswordDigests(settings).isEmpty());

    AddPassword(settings, QStringLiteral("пароль"));
    EXPECT_TRUE(IsPasswordValid(settings, QStringLiteral("пароль")));
    EXPECT_FALSE(IsPasswordValid(settings, QStringLiteral("Пароль")));
    EXPECT_FALSE(IsPasswordValid(settings, QString()));
    EXPECT_EQ(PasswordDigests(settings), QStringList{PasswordDigestHex(QStringLiteral("пароль"))});

    EXPECT_TRUE(RemovePassword(settings, QStringLiteral("пароль")));
    EXPECT_FALSE(IsPasswordValid(settings, QStringLiteral("пароль")));
    EXPECT_FALSE(RemovePassword(settings, QStringLiteral("пароль")));
}

TEST(PasswordKeys, AKeyWrittenInLowerCaseCountsToo)
{
    QTemporaryDir dir;
    FileSettingsStore settings(dir.filePath(QStringLiteral("registry")));
    settings.CreateKey(QStringLiteral("\\software\\hashs\\") +
                       PasswordDigestHex(QString()).toLower());
    EXPECT_TRUE(IsPasswordValid(settings, QString()));
}

} // namespace
