#include "TemplateAutosave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void Write(const QString& fileName, const QByteArray& contents)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

TEST(TemplateAutosave, ACopyLeftBehindIsOfferedUntilRemoved)
{
    const QTemporaryDir folder;
    const TemplateAutosave autosave(folder.filePath(QStringLiteral("autosave")));
    const QString daily = folder.filePath(QStringLiteral("daily.fr3"));
    const QString weekly = folder.filePath(QStringLiteral("weekly.fr3"));
    Write(daily, "<Report/>");
    Write(weekly, "<Report/>");

    EXPECT_FALSE(autosave.Left(daily));
    autosave.Write(daily, "<Report Name=\"changed\"/>");
    EXPECT_EQ(autosave.Left(daily), QByteArray("<Report Name=\"changed\"/>"));
    // Each template has its own copy; a new one without a file as well.
    EXPECT_FALSE(autosave.Left(weekly));
    EXPECT_FALSE(autosave.Left(QString()));
    autosave.Write(QString(), "<Report Name=\"new\"/>");
    EXPECT_EQ(autosave.Left(QString()), QByteArray("<Report Name=\"new\"/>"));
    EXPECT_EQ(autosave.Left(daily), QByteArray("<Report Name=\"changed\"/>"));

    // Only the owner may read what a template holds (queries, connection names).
    EXPECT_EQ(QFileInfo(autosave.CopyOf(daily)).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());

    autosave.Remove(daily);
    EXPECT_FALSE(autosave.Left(daily));
}

TEST(TemplateAutosave, ACopyLikeTheFileIsNoChangeToOffer)
{
    const QTemporaryDir folder;
    const TemplateAutosave autosave(folder.path());
    const QString daily = folder.filePath(QStringLiteral("daily.fr3"));
    Write(daily, "<Report/>");
    autosave.Write(daily, "<Report/>");
    EXPECT_FALSE(autosave.Left(daily));
    // The same template reached by another path is the same template.
    EXPECT_EQ(autosave.CopyOf(daily),
              autosave.CopyOf(folder.filePath(QStringLiteral("sub/../daily.fr3"))));
}

} // namespace
