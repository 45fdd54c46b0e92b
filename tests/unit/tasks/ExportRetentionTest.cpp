#include "ExportRetention.h"

#include "RunPlaceholders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ExportRetentionTest : public ::testing::Test {
protected:
    // A file written `age` days before the newest.
    void Write(const QString& name, int age)
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("report");
        file.flush();
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 12, 14), QTime(8, 0)).addDays(-age),
                                     QFileDevice::FileModificationTime));
    }
    QStringList Left() const
    {
        return QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }
    QRegularExpression Pattern(const QString& exportPath, const QString& task = "Сводка") const
    {
        RunPlaceholders placeholders(QDateTime(QDate(2026, 12, 14), QTime(8, 0)),
                                     ShiftTable::Default(), task);
        placeholders.SetParameter(QStringLiteral("Line"), QStringLiteral("1/2"));
        return placeholders.FileNamePattern(exportPath);
    }

    QTemporaryDir folder;
};

TEST_F(ExportRetentionTest, NamesThePatternCanMake)
{
    const struct {
        const char* exportPath;
        const char* name;
        bool matches;
    } cases[] = {
        {"out/{date-1d:yyyy-MM-dd}.pdf", "2026-11-30.pdf", true},
        {"out/{date-1d:yyyy-MM-dd}.pdf", "2026-11-30.html", false},
        {"out/{date-1d:yyyy-MM-dd}.pdf", "final.pdf", false},
        {"out/{date-1d:yyyy-MM-dd}.pdf", "2026-11-30 copy.pdf", false},
        {"{date:yyyy}/day-{date:d.M}.pdf", "day-1.12.pdf", true},
        {"{date:yyyy}/day-{date:d.M}.pdf", "day-.pdf", false},
        {"out/{task} {shiftstart-1:dd.MM HH'h'}.pdf", "Сводка 13.12 22h.pdf", true},
        {"out/{task} {shiftstart-1:dd.MM HH'h'}.pdf", "Склад 13.12 22h.pdf", false},
        {"out/{param:Line}-{date:dd'/'MM}.xls", "1_2-14_12.xls", true},
        {"out/{param:Line}-{date:dd'/'MM}.xls", "3-14_12.xls", false},
        {"out/{date:d MMMM yyyy}.pdf", "1 декабря 2026.pdf", true},
        {"out/report.pdf", "report.pdf", true},
        {"out/report.pdf", "reportXpdf", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            Pattern(QString::fromUtf8(c.exportPath)).match(QString::fromUtf8(c.name)).hasMatch(),
            c.matches)
            << c.exportPath << " / " << c.name;
    }
}

TEST_F(ExportRetentionTest, KeepsTheNewestOfThePatternAndNothingElse)
{
    for (int age = 0; age < 5; ++age)
        Write(QStringLiteral("2026-12-%1.pdf").arg(13 - age, 2, 10, QLatin1Char('0')), age);
    Write(QStringLiteral("notes.txt"), 30);
    Write(QStringLiteral("2026-11-01 summary.pdf"), 40);
    Write(QStringLiteral("2026-11-02.html"), 41);
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("2026-11-03.pdf")));
    ASSERT_TRUE(QFile::link(folder.filePath("notes.txt"), folder.filePath("2026-11-04.pdf")));

    const RetentionOutcome outcome =
        KeepNewestFiles(folder.path(), Pattern("out/{date-1d:yyyy-MM-dd}.pdf"), 3);
    EXPECT_EQ(outcome.deleted.size(), 2);
    EXPECT_TRUE(outcome.failed.isEmpty());
    EXPECT_EQ(Left(), QStringList({"2026-11-01 summary.pdf", "2026-11-02.html", "2026-11-03.pdf",
                                   "2026-11-04.pdf", "2026-12-11.pdf", "2026-12-12.pdf",
                                   "2026-12-13.pdf", "notes.txt"}));

    // Fewer than kept: nothing goes.
    EXPECT_TRUE(
        KeepNewestFiles(folder.path(), Pattern("{date:yyyy-MM-dd}.pdf"), 31).deleted.isEmpty());
    EXPECT_EQ(Left().size(), 8);
}

} // namespace
