/*
 * End-to-end tests for "opc folders", which shows and edits the folders clients may use for
 * templates (Path) and for exports (ExportPath). The fixture writes an encrypted configuration
 * with two tasks whose templates lie in plant/ and whose only export lies in share/. Each default
 * list is therefore those folders plus the program folder's reports/ or out/. Lines runs a command
 * that must succeed and splits its output into lines. Stored reads a list straight from the
 * settings store: std::nullopt means nothing is stored and the default applies, while an empty
 * list allows no folder at all.
 */
#include "AdminSandbox.h"
#include "ClientFolderSettings.h"
#include "QtPrinters.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// A configuration whose tasks use templates and exports in folders of their own.
class AdminOpcFoldersTest : public testing::Test {
protected:
    AdminOpcFoldersTest()
    {
        EXPECT_TRUE(QDir().mkpath(sandbox.ProgramFolder()));
        // Only the first task sets exportpath; the second keeps ReportElement's empty default.
        // That makes share/ the only export folder the tasks contribute.
        sandbox.WriteConfiguration(
            QStringLiteral("program/taskvane.cr"),
            ConfigurationText(
                ReportElement({{"name", "Утро"},
                               {"path", sandbox.Path(QStringLiteral("plant/morning.fr3"))},
                               {"exportpath", sandbox.Path(QStringLiteral("share/morning.pdf"))}}) +
                ReportElement({{"name", "Вечер"},
                               {"path", sandbox.Path(QStringLiteral("plant/evening.fr3"))}})));
    }

    QStringList Lines(const QStringList& arguments) const
    {
        const AdminRun run = sandbox.Run(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.errorLines.join(u'\n');
        return run.out.split(u'\n', Qt::SkipEmptyParts);
    }
    // This reads the store directly, without running the tool, so each test can tell "no list
    // stored" apart from "stored and empty".
    std::optional<QStringList> Stored(ClientFileUse use) const
    {
        return ReadClientFolders(sandbox.Settings(), use);
    }

    AdminSandbox sandbox;
};

TEST_F(AdminOpcFoldersTest, ByDefaultTheFoldersTheTasksUseAndThoseOfTheProgramFolder)
{
    const QString program = sandbox.ProgramFolder();
    // Each list gets a heading that says it is the default, then its folders indented by two
    // spaces: the tasks' folders first, then the program folder's.
    EXPECT_EQ(Lines({"opc", "folders"}),
              QStringList({QStringLiteral("template folders (Path), the default: the folders the "
                                          "tasks use and the program folder's reports/"),
                           QStringLiteral("  ") + sandbox.Path(QStringLiteral("plant")),
                           QStringLiteral("  ") + program + QStringLiteral("/reports"),
                           QStringLiteral("export folders (ExportPath), the default: the folders "
                                          "the tasks use and the program folder's out/"),
                           QStringLiteral("  ") + sandbox.Path(QStringLiteral("share")),
                           QStringLiteral("  ") + program + QStringLiteral("/out")}));
    EXPECT_EQ(Stored(ClientFileUse::Template), std::nullopt) << "listing stores nothing";
}

TEST_F(AdminOpcFoldersTest, AddingAndRemovingStartFromTheDefaultAndDefaultReturnsToIt)
{
    const QString program = sandbox.ProgramFolder();
    // Relative to the working folder, and cleaned.
    const AdminRun add = sandbox.Run({"opc", "folders", "export", "add", "new/../spool/"});
    EXPECT_EQ(add.exitCode, 0);
    EXPECT_EQ(add.errorLines.size(), 1) << "warned: the folder does not exist yet";
    // The first add stores the default list plus the new folder, so the default folders are kept.
    EXPECT_EQ(Stored(ClientFileUse::Export),
              QStringList({sandbox.Path(QStringLiteral("share")), program + QStringLiteral("/out"),
                           sandbox.Path(QStringLiteral("spool"))}));
    EXPECT_EQ(Stored(ClientFileUse::Template), std::nullopt) << "the other list keeps its default";

    ASSERT_EQ(sandbox.Run({"opc", "folders", "export", "remove", program + "/out"}).exitCode, 0);
    ASSERT_EQ(
        sandbox.Run({"opc", "folders", "export", "remove", sandbox.Path(QStringLiteral("share"))})
            .exitCode,
        0);
    // mid(3) skips the template heading and its two folders. Once a list is stored, its heading
    // loses the "the default" wording.
    EXPECT_EQ(Lines({"opc", "folders"}).mid(3),
              QStringList({QStringLiteral("export folders (ExportPath)"),
                           QStringLiteral("  ") + sandbox.Path(QStringLiteral("spool"))}));
    // The relative "spool" resolves to the same path that was stored, so removing it empties the
    // list.
    ASSERT_EQ(sandbox.Run({"opc", "folders", "export", "remove", "spool"}).exitCode, 0);
    EXPECT_EQ(Stored(ClientFileUse::Export), QStringList()) << "an empty list allows nothing";
    EXPECT_EQ(Lines({"opc", "folders"}).mid(3),
              QStringList({QStringLiteral("export folders (ExportPath)"),
                           QStringLiteral("  none: clients cannot set ExportPath")}));

    // Removing a folder that is not in the list fails with exit code 1 and one error line.
    const AdminRun missing = sandbox.Run({"opc", "folders", "export", "remove", "spool"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errorLines.size(), 1);

    ASSERT_EQ(sandbox.Run({"opc", "folders", "export", "default"}).exitCode, 0);
    EXPECT_EQ(Stored(ClientFileUse::Export), std::nullopt);
    // Six lines means two headings with two folders each, which is the default listing again.
    EXPECT_EQ(Lines({"opc", "folders"}).size(), 6u);
}

TEST_F(AdminOpcFoldersTest, WrongCommandLinesChangeNothing)
{
    // Each of these is unusable: an unknown list name, a missing action, a missing or empty
    // folder, an extra argument to "default", and an unknown action.
    for (const QStringList& arguments :
         {QStringList{"opc", "folders", "reports"}, QStringList{"opc", "folders", "template"},
          QStringList{"opc", "folders", "template", "add"},
          QStringList{"opc", "folders", "template", "add", ""},
          QStringList{"opc", "folders", "template", "default", "x"},
          QStringList{"opc", "folders", "export", "clear"}}) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        const AdminRun run = sandbox.Run(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.errorLines.size(), 1) << run.errorLines.join(u'\n');
    }
    EXPECT_EQ(Stored(ClientFileUse::Template), std::nullopt);
    EXPECT_EQ(Stored(ClientFileUse::Export), std::nullopt);
}

} // namespace
