/*
 * Tests TAutostartEntry, which writes, reads and removes a desktop entry file that starts a
 * program at login, and the helpers that build and split its Exec value. The fixture points the
 * entry at a folder in a temporary directory that exists only once something is written. Program
 * and Command read the Exec line back, and Starts compares it with a given command. Failures are
 * std::runtime_error with the file's name in the message.
 */
#include "AutostartEntry.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class AutostartEntryTest : public ::testing::Test {
protected:
    // Writes raw content as another program might, creating the folder first.
    void WriteFile(const QByteArray& content)
    {
        QDir().mkpath(folder);
        QFile file(entry.FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray ReadFile()
    {
        QFile file(entry.FileName());
        // A missing file reads as an empty array.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("config/autostart"));
    // The name is given in capitals; the first test shows the file name is lowered.
    TAutostartEntry entry{QStringLiteral("TASKVANE"), folder};
};

TEST_F(AutostartEntryTest, FileIsNamedAfterTheEntryInLowerCase)
{
    EXPECT_EQ(entry.FileName(), folder + QStringLiteral("/taskvane.desktop"));
}

TEST_F(AutostartEntryTest, MissingEntryStartsNothingAndRemovingItIsNoError)
{
    EXPECT_EQ(entry.Program(), QString());
    EXPECT_FALSE(entry.Starts({QStringLiteral("/opt/taskvane/taskvane")}));
    EXPECT_NO_THROW(entry.Remove());
    // Neither reading nor removing a missing entry creates the folder.
    EXPECT_FALSE(QFile::exists(folder));
}

TEST_F(AutostartEntryTest, WrittenEntryStartsTheProgramAndCanBeRemoved)
{
    const QStringList command{QStringLiteral("/opt/taskvane/taskvane"),
                              QStringLiteral("--program-folder"), QStringLiteral("/srv/plant")};
    entry.Write(command);
    EXPECT_TRUE(entry.Starts(command));
    EXPECT_EQ(entry.Program(), command[0]);
    // The whole command must match: the program alone without its arguments, or another program,
    // does not count.
    EXPECT_FALSE(entry.Starts({QStringLiteral("/opt/taskvane/taskvane")}));
    EXPECT_FALSE(entry.Starts({QStringLiteral("/usr/bin/taskvane")}));
    const QByteArray content = ReadFile();
    EXPECT_TRUE(content.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(content.contains("\nType=Application\n"));
    // No argument needs quoting, so Exec holds them joined by single spaces.
    EXPECT_TRUE(content.contains("\nExec=/opt/taskvane/taskvane --program-folder /srv/plant\n"));

    entry.Remove();
    EXPECT_FALSE(QFile::exists(entry.FileName()));
    EXPECT_EQ(entry.Program(), QString());
}

TEST_F(AutostartEntryTest, WritingReplacesAnEntryOfAnotherProgram)
{
    WriteFile("[Desktop Entry]\nType=Application\nExec=/usr/bin/other --flag\n");
    // Program is the first argument of Exec whatever program it names; Write then replaces the
    // line with this program's command.
    EXPECT_EQ(entry.Program(), QStringLiteral("/usr/bin/other"));
    entry.Write({QStringLiteral("/opt/taskvane/taskvane")});
    EXPECT_EQ(entry.Command(), QStringList{QStringLiteral("/opt/taskvane/taskvane")});
}

TEST_F(AutostartEntryTest, PathsWithSpecialCharactersSurviveTheRoundTrip)
{
    // A space, a percent sign, quotes, dollar, backquotes, backslash, a tab and a newline, and
    // Cyrillic. Each path is written both as the program and as an argument with a trailing slash,
    // and must read back unchanged.
    const QString programs[] = {
        QStringLiteral("/home/user/My Programs/taskvane"),
        QStringLiteral("/home/user/100%/taskvane"),
        QStringLiteral("/home/user/a\"quote\"/$HOME/`x`/back\\slash/taskvane"),
        QStringLiteral("/home/user/tab\tand\nnewline/taskvane"),
        QStringLiteral("/home/user/Отчёты/taskvane"),
    };
    for (const QString& path : programs) {
        const QStringList command{path, QStringLiteral("--program-folder"), path + u'/'};
        entry.Write(command);
        EXPECT_EQ(entry.Command(), command);
        // The tab must be escaped in the file, never written as a raw tab.
        EXPECT_FALSE(ReadFile().contains("\ttab")) << "raw tab in the file for " << path;
    }
}

// A plain path stays unquoted, and a space forces quotes. '%' is doubled with or without quotes.
// Inside quotes, '$', '"' and '`' get a backslash, which the string escapes then double. A
// backslash becomes four, and an empty argument is written as "". Each row is checked both ways.
TEST(DesktopExecTest, QuotesAndEscapesAsDesktopEntriesRequire)
{
    // The Exec values as they stand in the file: quoting first, then "%%",
    // then the string escapes that double every backslash.
    const struct {
        QStringList command;
        const char* exec;
    } cases[] = {
        {{"/usr/bin/taskvane"}, "/usr/bin/taskvane"},
        {{"/opt/My Apps/taskvane"}, R"("/opt/My Apps/taskvane")"},
        {{"/opt/100%/taskvane"}, "/opt/100%%/taskvane"},
        {{"/opt/$x/taskvane"}, R"("/opt/\\$x/taskvane")"},
        {{"/opt/a\\b/taskvane"}, R"("/opt/a\\\\b/taskvane")"},
        {{"/usr/bin/taskvane", "--program-folder", "/home/u/My \"100%\" plant"},
         R"(/usr/bin/taskvane --program-folder "/home/u/My \\"100%%\\" plant")"},
        {{"/usr/bin/taskvane", "--program-folder", "/srv/a`b`"},
         R"(/usr/bin/taskvane --program-folder "/srv/a\\`b\\`")"},
        {{"/usr/bin/taskvane", ""}, R"(/usr/bin/taskvane "")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopExecValue(c.command), QString::fromUtf8(c.exec)) << c.exec;
        EXPECT_EQ(DesktopExecArguments(QString::fromUtf8(c.exec)), c.command) << c.exec;
    }
}

TEST(DesktopExecTest, ArgumentsOfEntriesWrittenByOthers)
{
    // Leading spaces are skipped, and field codes such as %U come through as plain arguments. A
    // quoted part joins the text right after it into one argument, and an empty Exec gives no
    // arguments.
    const struct {
        const char* exec;
        QStringList arguments;
    } cases[] = {
        {"  /usr/bin/app %U --x", {"/usr/bin/app", "%U", "--x"}},
        {R"("/a b/app" --x)", {"/a b/app", "--x"}},
        {R"(app "two words"three)", {"app", "two wordsthree"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopExecArguments(QString::fromUtf8(c.exec)), c.arguments) << c.exec;
}

TEST_F(AutostartEntryTest, SwitchedOffOrOtherGroupsStartNothing)
{
    // Hidden, switched off through the autostart-enabled key, an Exec in another group than
    // [Desktop Entry], and an empty Exec: each must give an empty Program.
    const QByteArray contents[] = {
        "[Desktop Entry]\nExec=/opt/taskvane/taskvane\nHidden=true\n",
        "[Desktop Entry]\nExec=/opt/taskvane/taskvane\nX-GNOME-Autostart-enabled=false\n",
        "[Desktop Action x]\nExec=/opt/taskvane/taskvane\n",
        "[Desktop Entry]\nExec=\n",
    };
    for (const QByteArray& content : contents) {
        WriteFile(content);
        EXPECT_EQ(entry.Program(), QString()) << content.toStdString();
    }
}

TEST_F(AutostartEntryTest, FailuresAreExceptionsThatNameTheFile)
{
    // A folder where the entry's file belongs can be neither read, replaced nor removed.
    QDir().mkpath(entry.FileName());
    // Each operation must throw std::runtime_error naming the file; one that returns normally adds
    // a failure and the loop goes on.
    for (const auto& operation :
         {std::function<void()>([&] { (void)entry.Program(); }),
          std::function<void()>([&] { entry.Write({QStringLiteral("/x")}); }),
          std::function<void()>([&] { entry.Remove(); })}) {
        try {
            operation();
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(entry.FileName())) << error.what();
        }
    }
}

TEST_F(AutostartEntryTest, FileInPlaceOfTheFolderFailsTheWrite)
{
    // A plain file stands where the autostart folder belongs, so the folder cannot be made and
    // Write must throw.
    QDir().mkpath(dir.filePath(QStringLiteral("config")));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(entry.Write({QStringLiteral("/opt/taskvane/taskvane")}), std::runtime_error);
}

TEST(AutostartFolderTest, FollowsXdgConfigHome)
{
    // Remembering whether the variable was set lets the test leave the environment as it found it,
    // unset or with its old value.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/some config");
    EXPECT_EQ(AutostartFolder(), QStringLiteral("/tmp/some config/autostart"));
    qunsetenv("XDG_CONFIG_HOME");
    // Without XDG_CONFIG_HOME the folder is .config/autostart under the home folder.
    EXPECT_EQ(AutostartFolder(), QDir::homePath() + QStringLiteral("/.config/autostart"));
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
