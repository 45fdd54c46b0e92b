#include "Report.h"

#include "ReportTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ReportTest : public testing::Test {
protected:
    QString File(const QString& name) const { return folder.filePath(name); }

    QTemporaryDir folder;
    TReport report;
};

TEST_F(ReportTest, PreparesSavesAndLoadsTheSamePages)
{
    WriteFile(File(QStringLiteral("t.fr3")), R"(<Report><Page Height="60">
      <Data Height="10" Source="Rows" Columns="A"><Text Left="0" Top="0" Width="10" Height="10">[A]</Text></Data>
    </Page></Report>)");
    TReportVariables values;
    values.Set(QStringLiteral("Rows"), QStringLiteral("1|2|3|4|5|6|7"));

    ASSERT_TRUE(report.Prepare(File(QStringLiteral("t.fr3")), values, QDateTime::currentDateTime()))
        << report.Errors().join(u'\n');
    EXPECT_EQ(report.Prepared().pages.size(), 2);
    ASSERT_TRUE(report.SavePreparedReport(File(QStringLiteral("taskvane.fp3"))));

    TReport loaded;
    ASSERT_TRUE(loaded.LoadPreparedReport(File(QStringLiteral("taskvane.fp3"))));
    EXPECT_EQ(loaded.Prepared(), report.Prepared());
}

TEST_F(ReportTest, FailureListsTheErrorAndKeepsThePages)
{
    WriteFile(File(QStringLiteral("taskvane.fp3")),
              R"(<PreparedReport Version="1"><Page Width="10" Height="10"/></PreparedReport>)");
    ASSERT_TRUE(report.LoadPreparedReport(File(QStringLiteral("taskvane.fp3"))));
    const TPreparedReport before = report.Prepared();

    EXPECT_FALSE(report.Prepare(File(QStringLiteral("missing.fr3")), {}, QDateTime()));
    EXPECT_EQ(report.Errors(),
              QStringList(QStringLiteral("cannot open %1: No such file or directory")
                              .arg(File(QStringLiteral("missing.fr3")))));
    EXPECT_FALSE(report.LoadPreparedReport(File(QStringLiteral("missing.fp3"))));
    EXPECT_EQ(report.Errors().size(), 1);
    EXPECT_EQ(report.Prepared(), before);

    EXPECT_TRUE(report.SavePreparedReport(File(QStringLiteral("again.fp3"))));
    EXPECT_TRUE(report.Errors().isEmpty()) << "a success clears the list";
}

} // namespace
