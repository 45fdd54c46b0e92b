/*
 * Runs the admin program in a fresh sandbox and checks what its command line prints and returns:
 * the help and usage text, the folder and version report, and the one-line refusal for each
 * malformed or failing command. The fixture gives each test its own AdminSandbox, so files written
 * by one case never reach another. Exit code 0 marks success. Exit code 2 marks a command line the
 * program refuses to parse. Exit code 1 marks a command that parsed but failed on its file.
 */
#include "AdminSandbox.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

class AdminCommandLineTest : public testing::Test {
protected:
    AdminSandbox sandbox;
};

TEST_F(AdminCommandLineTest, HelpListsEveryCommandOnStandardOutput)
{
    // Both help flags, and help after a command, must print the same full synopsis. With next
    // --help, the help request wins over the missing FILE that would otherwise make a usage error.
    for (const QStringList& arguments :
         {QStringList{"--help"}, QStringList{"-h"}, QStringList{"next", "--help"}}) {
        const AdminRun run = sandbox.Run(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments.join(u' ');
        EXPECT_TRUE(run.errorLines.isEmpty()) << run.errorLines.join(u'\n');
        for (const char* synopsis : {"decrypt FILE", "encrypt XML FILE", "check FILE",
                                     "next FILE [--from \"dd.MM.yyyy hh:mm:ss\"] [--count N]",
                                     "password add|remove|list", "language [NAME]"})
            EXPECT_TRUE(run.out.contains(QLatin1String(synopsis))) << synopsis;
    }
}

TEST_F(AdminCommandLineTest, WithoutArgumentsItShowsTheUsageOnStandardError)
{
    // An empty argument list is a usage error: exit 2, nothing on standard output, and the usage
    // text on standard error.
    const AdminRun run = sandbox.Run({});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.errorLines.join(u'\n').contains(QLatin1String("taskvane-admin decrypt FILE")));
}

TEST_F(AdminCommandLineTest, WhereAndVersionNameTheProgramFolderTaskvaneUses)
{
    const AdminRun where = sandbox.Run({"where"});
    EXPECT_EQ(where.exitCode, 0) << where.errorLines.join(u'\n');
    // The output is the folder and one newline, nothing more.
    EXPECT_EQ(where.out, sandbox.ProgramFolder() + u'\n');

    // The option wins over $TASKVANE_HOME; a relative folder is taken from the working folder.
    for (const QStringList& arguments : {QStringList{"--program-folder", "other dir", "where"},
                                         QStringList{"--program-folder=other dir", "where"}}) {
        // Both spellings of the option are accepted. The space in the value shows that it stays
        // one argument, and the relative name resolves inside the sandbox's working folder.
        const AdminRun run = sandbox.Run(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.errorLines.join(u'\n');
        EXPECT_EQ(run.out, sandbox.Path(QStringLiteral("other dir")) + u'\n');
    }

    const AdminRun version = sandbox.Run({"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.errorLines.join(u'\n');
    // TASKVANE_VERSION comes from the build, so the expected text follows whatever version is
    // compiled in. The text also says where the folder came from.
    EXPECT_EQ(version.out, QStringLiteral("taskvane-admin %1\nprogram folder: %2 (from "
                                          "$TASKVANE_HOME or --program-folder)\n")
                               .arg(QStringLiteral(TASKVANE_VERSION), sandbox.ProgramFolder()));
}

// One refused command. The lambda at the end of the case list turns name into the gtest case name,
// so it must be a valid identifier.
struct BadCommand {
    const char* name;
    QStringList arguments; // "CR" stands for a readable configuration file
    // 2 means the command line was refused before any file was touched; 1 means a file was missing
    // or could not be read as a configuration.
    int exitCode;
    // Matched as a substring of the single error line, so it need only hold the telling part.
    const char* message;
};

class AdminBadCommandTest : public AdminCommandLineTest,
                            public testing::WithParamInterface<BadCommand> {};

TEST_P(AdminBadCommandTest, SaysWhyInOneLine)
{
    // good.cr holds an encrypted configuration and plain.xml the same XML unencrypted. This lets
    // decrypt and check cases tell a readable configuration from plain text.
    sandbox.WriteConfiguration(QStringLiteral("good.cr"), ConfigurationText(ReportElement({})));
    sandbox.WriteFile(QStringLiteral("plain.xml"), ConfigurationText(ReportElement({})));
    QStringList arguments = GetParam().arguments;
    // replaceInStrings swaps the text CR inside every argument, so {"next", "CR"} becomes {"next",
    // "good.cr"}.
    arguments.replaceInStrings(QStringLiteral("CR"), QStringLiteral("good.cr"));

    const AdminRun run = sandbox.Run(arguments);

    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    EXPECT_TRUE(run.out.isEmpty()) << run.out;
    // ASSERT rather than EXPECT, because the index below needs exactly one line to exist.
    ASSERT_EQ(run.errorLines.size(), 1) << run.errorLines.join(u'\n');
    EXPECT_TRUE(run.errorLines[0].startsWith(QLatin1String("taskvane-admin: ")));
    EXPECT_TRUE(run.errorLines[0].contains(QString::fromUtf8(GetParam().message)))
        << run.errorLines[0];
}

// Usage errors come first, each with exit 2. The last six exit 1: their command is well formed,
// but the file is missing or is not an encrypted configuration. Some cases pin edge rules.
// ./plain.xml is caught as the same file as plain.xml. --count refuses 0 as well as text. --from
// needs a real calendar day in the dd.MM.yyyy hh:mm:ss form. A language name may not be a path.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdminBadCommandTest,
    testing::Values(
        BadCommand{"UnknownCommand", {"frobnicate"}, 2, "unknown command \"frobnicate\""},
        BadCommand{"DecryptWithoutFile", {"decrypt"}, 2, "usage: taskvane-admin decrypt FILE"},
        BadCommand{"DecryptTwoFiles", {"decrypt", "CR", "CR"}, 2, "usage: taskvane-admin decrypt"},
        BadCommand{"EncryptOneFile", {"encrypt", "plain.xml"}, 2, "encrypt XML FILE"},
        BadCommand{"EncryptOntoItself",
                   {"encrypt", "plain.xml", "./plain.xml"},
                   2,
                   "would replace the XML document itself"},
        BadCommand{"CheckUnknownOption", {"check", "CR", "--all"}, 2, "no option \"--all\""},
        BadCommand{"NextUnknownOption", {"next", "CR", "--bogus"}, 2, "no option \"--bogus\""},
        BadCommand{"NextCountZero", {"next", "CR", "--count", "0"}, 2, "--count \"0\""},
        BadCommand{"NextCountText", {"next", "CR", "--count=five"}, 2, "--count \"five\""},
        BadCommand{"NextCountMissing", {"next", "CR", "--count"}, 2, "--count needs a value"},
        BadCommand{"NextFromNoDate",
                   {"next", "CR", "--from", "30.02.2024 10:00:00"},
                   2,
                   "--from \"30.02.2024 10:00:00\""},
        BadCommand{"NextFromOtherFormat",
                   {"next", "CR", "--from", "2024-03-01 10:00:00"},
                   2,
                   "dd.MM.yyyy hh:mm:ss"},
        BadCommand{"NextWithoutFile", {"next", "--count", "3"}, 2, "usage: taskvane-admin next"},
        BadCommand{"WhereWithArgument", {"where", "x"}, 2, "usage: taskvane-admin where"},
        BadCommand{"ProgramFolderMissing",
                   {"where", "--program-folder"},
                   2,
                   "--program-folder needs a folder"},
        BadCommand{"PasswordWithoutAction", {"password"}, 2, "password add|remove|list"},
        BadCommand{"PasswordUnknownAction", {"password", "show"}, 2, "password add|remove|list"},
        BadCommand{"LanguagePath", {"language", "../English"}, 2, "no language name"},
        BadCommand{"LanguageTwoNames",
                   {"language", "English", "German"},
                   2,
                   "usage: taskvane-admin language"},
        BadCommand{"DecryptMissingFile", {"decrypt", "missing.cr"}, 1, "missing.cr: no such file"},
        BadCommand{"DecryptPlainXml",
                   {"decrypt", "plain.xml"},
                   1,
                   "plain.xml: the file is damaged or was encrypted with another key"},
        BadCommand{"EncryptMissingXml",
                   {"encrypt", "missing.xml", "out.cr"},
                   1,
                   "missing.xml: no such file"},
        BadCommand{"CheckMissingFile", {"check", "missing.cr"}, 1, "missing.cr"},
        BadCommand{"CheckPlainXml", {"check", "plain.xml"}, 1, "plain.xml"},
        BadCommand{"NextMissingFile", {"next", "missing.cr"}, 1, "missing.cr"}),
    [](const testing::TestParamInfo<BadCommand>& test) { return test.param.name; });

} // namespace
