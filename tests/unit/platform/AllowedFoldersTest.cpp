/*
 * Tests the policy that turns a path from a client into a resolved path it may read a report
 * template from or write an export to. The fixture builds a tree in a temporary folder: allowed
 * folders, an outside folder, a program folder and a settings store. Inside the allowed folder it
 * adds links, a dangling link and a FIFO. Policy builds an AllowedFolders from folders written
 * with "@" for the root, plus the program folder, the settings store and the folder relative paths
 * start from. Each test runs a table of named cases through Template or Export, expecting the
 * canonical path or nullopt.
 */
#include "AllowedFolders.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A tree with the folders a client may use, the program folder, the
// settings store and links from the allowed folder to all of them. "@"
// stands for its root in paths.
class AllowedFoldersTest : public ::testing::Test {
protected:
    // mkpath creates missing parents too, so "srv/reports/sub" also brings "srv" and
    // "srv/reports"; "empty" is left without files.
    AllowedFoldersTest()
    {
        for (const char* folder :
             {"srv/reports/sub", "srv/reports2", "outside", "program/reports", "program/out",
              "program/logs", "config/taskvane/registry", "empty"})
            EXPECT_TRUE(QDir().mkpath(At(QLatin1String(folder))));
        // Each is created as an empty regular file. The program folder gets a configuration, its
        // backup, a prepared report and a log, which clients must not reach.
        for (const char* file :
             {"srv/reports/a.fr3", "srv/reports/sub/b.fr3", "srv/reports/old.pdf",
              "srv/reports2/c.fr3", "outside/secret", "program/taskvane.cr",
              "program/taskvane.cr.bak", "program/taskvane.fp3", "program/logs/x.log",
              "program/reports/r.fr3", "config/taskvane/registry/values.ini"})
            Touch(At(QLatin1String(file)));
        // Links inside srv/reports lead to a file and a folder outside, a file and a folder
        // inside, a target that does not exist, and the program folder and the settings store.
        Link("outside/secret", "srv/reports/secret.fr3");
        Link("outside", "srv/reports/away");
        Link("srv/reports/sub/b.fr3", "srv/reports/b-link.fr3");
        Link("srv/reports/sub", "srv/reports/sub-link");
        Link("outside/none", "srv/reports/dangling.pdf");
        Link("program", "srv/reports/program");
        Link("config/taskvane/registry", "srv/reports/registry");
        // A named pipe inside the allowed folder: it exists but is not a regular file, so neither
        // template nor export may use it.
        EXPECT_EQ(::mkfifo(At(QStringLiteral("srv/reports/fifo")).toLocal8Bit().constData(), 0600),
                  0);
    }

    // Joins the canonical root and a relative path as text, without resolving anything.
    QString At(const QString& relative) const { return root_ + u'/' + relative; }
    // "@" at the start of text becomes the root.
    QString Expand(const char* text) const
    {
        QString path = QString::fromUtf8(text);
        // Only a leading "@" is replaced; sliced(1) keeps the slash after it, so "@/x" becomes the
        // root followed by "/x".
        if (path.startsWith(u'@'))
            path = root_ + path.sliced(1);
        return path;
    }

    AllowedFolders Policy(const QStringList& folders) const
    {
        QStringList expanded;
        for (const QString& folder : folders)
            expanded << Expand(folder.toUtf8().constData());
        // The program folder and the settings store are given apart from the allowed folders;
        // srv/reports is where relative paths start.
        return AllowedFolders(expanded, At(QStringLiteral("program")),
                              {At(QStringLiteral("config/taskvane/registry"))},
                              At(QStringLiteral("srv/reports")));
    }

private:
    static void Touch(const QString& path)
    {
        // Opening for writing creates the file; the QFile closes it when it goes out of scope.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    }
    void Link(const char* target, const char* link) const
    {
        // The second argument becomes a symbolic link to the first; the target need not exist,
        // which gives the dangling link.
        EXPECT_TRUE(QFile::link(At(QLatin1String(target)), At(QLatin1String(link))));
    }

    // Declared before root_, so the folder exists when its canonical path is taken.
    QTemporaryDir dir_;
    // Resolved, as the policy answers: the temporary folder may be reached through a link.
    QString root_ = QFileInfo(dir_.path()).canonicalFilePath();
};

struct PathCase {
    const char* name;
    const char* path;
    // Otherwise the expected resolved path, written with "@" like path.
    const char* resolved; // nullptr: refused
};

TEST_F(AllowedFoldersTest, TemplatesAreExistingRegularFilesInsideTheFolders)
{
    // The allowed folder is given with a trailing separator, which must allow the same as without
    // one.
    const AllowedFolders policy = Policy({QStringLiteral("@/srv/reports/")});
    // Links are resolved before the folder check, and ".." after a link applies to where the link
    // leads. A shared name prefix is not enough to count as inside, and only existing regular
    // files qualify.
    const PathCase cases[] = {
        {"inside", "@/srv/reports/a.fr3", "@/srv/reports/a.fr3"},
        {"in a subfolder", "@/srv/reports/sub/b.fr3", "@/srv/reports/sub/b.fr3"},
        {"outside", "@/outside/secret", nullptr},
        {"a folder whose name the allowed one begins", "@/srv/reports2/c.fr3", nullptr},
        {"\"..\" out", "@/srv/reports/../reports2/c.fr3", nullptr},
        {"\"..\" that stays in", "@/srv/reports/sub/../a.fr3", "@/srv/reports/a.fr3"},
        {"a link to a file outside", "@/srv/reports/secret.fr3", nullptr},
        {"through a link to a folder outside", "@/srv/reports/away/secret", nullptr},
        {"\"..\" after a link goes where the link leads", "@/srv/reports/away/../srv/reports/a.fr3",
         "@/srv/reports/a.fr3"},
        {"a link to a file inside", "@/srv/reports/b-link.fr3", "@/srv/reports/sub/b.fr3"},
        {"through a link to a folder inside", "@/srv/reports/sub-link/b.fr3",
         "@/srv/reports/sub/b.fr3"},
        {"relative, from the working folder", "sub/b.fr3", "@/srv/reports/sub/b.fr3"},
        {"relative, out of it", "../reports2/c.fr3", nullptr},
        {"a file does not end in a separator", "@/srv/reports/a.fr3/", nullptr},
        {"missing", "@/srv/reports/none.fr3", nullptr},
        {"a folder", "@/srv/reports/sub", nullptr},
        {"a FIFO", "@/srv/reports/fifo", nullptr},
        {"a device", "/dev/zero", nullptr},
        {"empty", "", nullptr},
        {"the configuration through a link", "@/srv/reports/program/taskvane.cr", nullptr},
        {"the settings store through a link", "@/srv/reports/registry/values.ini", nullptr},
    };
    // SCOPED_TRACE names the case in any failure, since the loop reports all cases under one test.
    for (const PathCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::optional<QString> expected =
            test.resolved ? std::optional(Expand(test.resolved)) : std::nullopt;
        EXPECT_EQ(policy.Template(Expand(test.path)), expected);
    }
}

TEST_F(AllowedFoldersTest, ExportsGoIntoExistingFoldersInsideAndNeverThroughALinkOut)
{
    // An export may name a new file, but its folder must exist inside an allowed folder. An
    // existing target must be a regular file, and a link is followed to its target before the
    // check.
    const AllowedFolders policy = Policy({QStringLiteral("@/srv/reports")});
    // A path ending in ".." names a folder, and a trailing separator names no file, so both are
    // refused.
    const PathCase cases[] = {
        {"a new file", "@/srv/reports/new.pdf", "@/srv/reports/new.pdf"},
        {"an existing file", "@/srv/reports/old.pdf", "@/srv/reports/old.pdf"},
        {"a new file in a subfolder", "@/srv/reports/sub/new.pdf", "@/srv/reports/sub/new.pdf"},
        {"outside", "@/outside/new.pdf", nullptr},
        {"over a file outside", "@/outside/secret", nullptr},
        {"a folder whose name the allowed one begins", "@/srv/reports2/new.pdf", nullptr},
        {"\"..\" out", "@/srv/reports/../reports2/new.pdf", nullptr},
        {"\"..\" as the file", "@/srv/reports/sub/..", nullptr},
        {"a link to a file outside", "@/srv/reports/secret.fr3", nullptr},
        {"a dangling link", "@/srv/reports/dangling.pdf", nullptr},
        {"through a link to a folder outside", "@/srv/reports/away/new.pdf", nullptr},
        {"a link to a file inside", "@/srv/reports/b-link.fr3", "@/srv/reports/sub/b.fr3"},
        {"through a link to a folder inside", "@/srv/reports/sub-link/new.pdf",
         "@/srv/reports/sub/new.pdf"},
        {"relative, from the working folder", "new.pdf", "@/srv/reports/new.pdf"},
        {"relative, out of it", "../../outside/new.pdf", nullptr},
        {"a folder", "@/srv/reports/sub", nullptr},
        {"a trailing separator", "@/srv/reports/new/", nullptr},
        {"in a folder that does not exist", "@/srv/reports/none/new.pdf", nullptr},
        {"a FIFO", "@/srv/reports/fifo", nullptr},
        {"the configuration through a link", "@/srv/reports/program/taskvane.cr", nullptr},
        {"a new file in the program folder through a link", "@/srv/reports/program/new.pdf",
         nullptr},
        {"the settings store through a link", "@/srv/reports/registry/values.ini", nullptr},
        {"empty", "", nullptr},
    };
    for (const PathCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::optional<QString> expected =
            test.resolved ? std::optional(Expand(test.resolved)) : std::nullopt;
        // Both sides go through Expand, so "@" paths compare as canonical paths under the
        // temporary root.
        EXPECT_EQ(policy.Export(Expand(test.path)), expected);
    }
}

TEST_F(AllowedFoldersTest, TheProgramFolderLendsOnlyItsReportsAndOutFolders)
{
    // Even allowed as a whole, and the root with it.
    const AllowedFolders policy = Policy({QStringLiteral("@/program"), QStringLiteral("/")});
    // As a template source, the program folder offers only its reports folder; its configuration,
    // backup, prepared report, logs and the settings store stay refused.
    const PathCase templates[] = {
        {"reports", "@/program/reports/r.fr3", "@/program/reports/r.fr3"},
        {"the configuration", "@/program/taskvane.cr", nullptr},
        {"its backup", "@/program/taskvane.cr.bak", nullptr},
        {"the prepared report", "@/program/taskvane.fp3", nullptr},
        {"a log", "@/program/logs/x.log", nullptr},
        {"the settings store", "@/config/taskvane/registry/values.ini", nullptr},
        {"elsewhere under the root", "@/outside/secret", "@/outside/secret"},
    };
    for (const PathCase& test : templates) {
        SCOPED_TRACE(test.name);
        const std::optional<QString> expected =
            test.resolved ? std::optional(Expand(test.resolved)) : std::nullopt;
        EXPECT_EQ(policy.Template(Expand(test.path)), expected);
    }
    // For exports the program folder offers reports and out; a new file beside the configuration,
    // a new log and a new setting are refused.
    const PathCase exports[] = {
        {"out", "@/program/out/a.pdf", "@/program/out/a.pdf"},
        {"reports", "@/program/reports/a.pdf", "@/program/reports/a.pdf"},
        {"the configuration", "@/program/taskvane.cr", nullptr},
        {"a new file beside it", "@/program/new.pdf", nullptr},
        {"a new log", "@/program/logs/new.log", nullptr},
        {"a new setting", "@/config/taskvane/registry/new.ini", nullptr},
    };
    for (const PathCase& test : exports) {
        SCOPED_TRACE(test.name);
        const std::optional<QString> expected =
            test.resolved ? std::optional(Expand(test.resolved)) : std::nullopt;
        EXPECT_EQ(policy.Export(Expand(test.path)), expected);
    }
}

TEST_F(AllowedFoldersTest, FoldersThatDoNotExistOrAreNoFoldersAllowNothing)
{
    // A missing folder, a file, and the same existing folder with and without a trailing
    // separator.
    const AllowedFolders policy =
        Policy({QStringLiteral("@/none"), QStringLiteral("@/outside/secret"),
                QStringLiteral("@/empty"), QStringLiteral("@/empty/")});
    // Only the existing folder is kept, and only once.
    EXPECT_EQ(policy.Folders(), QStringList{At(QStringLiteral("empty"))});
    // The kept folder allows exports into it.
    EXPECT_EQ(policy.Export(At(QStringLiteral("empty/a.pdf"))), At(QStringLiteral("empty/a.pdf")));
    // The file given as a folder allows nothing, not even itself as a template.
    EXPECT_EQ(policy.Template(At(QStringLiteral("outside/secret"))), std::nullopt);
    // With no folders at all, every export is refused.
    EXPECT_EQ(Policy({}).Export(At(QStringLiteral("empty/a.pdf"))), std::nullopt);
}

} // namespace
