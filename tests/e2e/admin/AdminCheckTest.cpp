#include "AdminSandbox.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

class AdminCheckTest : public testing::Test {
protected:
    AdminSandbox sandbox;
};

TEST_F(AdminCheckTest, TellsWhatBecameOfEveryTask)
{
    sandbox.WriteConfiguration(
        QStringLiteral("taskvane.cr"),
        ConfigurationText(
            ReportElement({{"name", "Утро"}},
                          "<param key=\"a\" value=\"1\"/><param key=\"b\" value=\"2\"/>") +
            ReportElement({{"name", "Без пути"}, {"path", std::nullopt}}) +
            ReportElement({{"name", "Выключена"}, {"interval", "0"}}) +
            ReportElement({{"name", "Вечер"}}, "<param key=\"a\"/><other key=\"b\" value=\"2\"/>") +
            ReportElement({{"name", std::nullopt}}) +
            ReportElement({{"name", std::nullopt}, {"period", "x"}})));

    const AdminRun run = sandbox.Run({"check", "taskvane.cr"});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.errorLines.isEmpty()) << run.errorLines.join(u'\n');
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 7) << run.out;
    EXPECT_EQ(lines[0], QStringLiteral("task 1 \"Утро\": loaded, 2 parameters"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("task 2: skipped: ")) &&
                lines[1].contains(QStringLiteral("Без пути")) &&
                lines[1].contains(QStringLiteral("\"path\"")))
        << lines[1];
    EXPECT_EQ(lines[2], QStringLiteral("task 3 \"Выключена\": skipped: its interval is 0"));
    EXPECT_EQ(lines[3], QStringLiteral("task 4 \"Вечер\": loaded, 1 parameter (1 skipped)"));
    EXPECT_EQ(lines[4], QStringLiteral("task 5 \"Задача 1\": loaded, 0 parameters"));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("task 6: skipped: ")) &&
                lines[5].contains(QStringLiteral("Задача 2")) &&
                lines[5].contains(QStringLiteral("\"period\"")))
        << lines[5];
    EXPECT_EQ(lines[6], QStringLiteral("3 of 6 tasks loaded, 3 parameters"));
}

TEST_F(AdminCheckTest, AnEmptyRootIsAReadFile)
{
    sandbox.WriteConfiguration(QStringLiteral("taskvane.cr"), ConfigurationText({}));

    const AdminRun run = sandbox.Run({"check", "taskvane.cr"});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("0 of 0 tasks loaded, 0 parameters\n"));
}

TEST_F(AdminCheckTest, DefaultNamesComeFromTheLanguageTaskvaneLoads)
{
    sandbox.WriteFile(QStringLiteral("program/English.frc"),
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                      "<Resources CodePage=\"1252\"><StrRes Name=\"qr0652\" Text=\"Task\"/>"
                      "</Resources>\n");
    sandbox.Settings().WriteString(QStringLiteral("\\Software\\Quorix Reporter\\Resources"),
                                   QStringLiteral("Language"), QStringLiteral("English"));
    sandbox.WriteConfiguration(QStringLiteral("taskvane.cr"),
                               ConfigurationText(ReportElement({{"name", std::nullopt}})));

    const AdminRun run = sandbox.Run({"check", "taskvane.cr"});

    EXPECT_EQ(run.exitCode, 0) << run.errorLines.join(u'\n');
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("task 1 \"Task 1\": loaded"))) << run.out;
}

} // namespace
