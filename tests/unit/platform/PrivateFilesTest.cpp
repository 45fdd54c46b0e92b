#include "PrivateFiles.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(path.toLocal8Bit().constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

QString Make(const QString& path, mode_t mode)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ::chmod(path.toLocal8Bit().constData(), mode);
    return path;
}

QString MakeFolder(const QString& path, mode_t mode)
{
    EXPECT_TRUE(QDir().mkpath(path));
    ::chmod(path.toLocal8Bit().constData(), mode);
    return path;
}

// Restores the process's umask and the export umask variable, which
// MakeNewFilesPrivate changes for good.
class UmaskGuard {
public:
    UmaskGuard() : saved_(::umask(0)), variable_(qgetenv(ExportUmaskVariable)) { ::umask(saved_); }
    ~UmaskGuard()
    {
        ::umask(saved_);
        variable_.isNull() ? qunsetenv(ExportUmaskVariable)
                           : qputenv(ExportUmaskVariable, variable_);
    }

private:
    mode_t saved_;
    QByteArray variable_;
};

} // namespace

TEST(PrivateFiles, NewFilesAndFoldersAreTheUsersOnly)
{
    const UmaskGuard guard;
    ::umask(022);
    MakeNewFilesPrivate();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logs/deeper"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(QDir(folder).filePath(QStringLiteral("log.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(ModeOf(file.fileName()), 0600u);
}

TEST(PrivateFiles, TheSessionsUmaskIsKeptForFilesForOtherPeople)
{
    const UmaskGuard guard;
    struct Row {
        const char* what;
        const char* variable; // before MakeNewFilesPrivate; nullptr: unset
        mode_t session;
        const char* kept;
        unsigned sharedMode;
    };
    const Row rows[] = {
        {"a usual session", nullptr, 022, "022", 0644},
        {"a private session", nullptr, 077, "077", 0600},
        {"a group session", nullptr, 002, "002", 0664},
        {"the administrator's choice", "027", 022, "027", 0640},
        {"no umask in the variable", "8x", 022, "022", 0644},
    };
    QTemporaryDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.variable ? qputenv(ExportUmaskVariable, row.variable) : qunsetenv(ExportUmaskVariable);
        ::umask(row.session);
        MakeNewFilesPrivate();
        EXPECT_EQ(qgetenv(ExportUmaskVariable), QByteArray(row.kept));
        EXPECT_EQ(SharedFileMode(), row.sharedMode);
        QFile file(dir.filePath(QStringLiteral("new")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        EXPECT_EQ(ModeOf(file.fileName()), 0600u) << "private files stay private";
        file.remove();
    }
    // A process started without it (docvane by hand) goes by its own umask.
    qunsetenv(ExportUmaskVariable);
    ::umask(027);
    EXPECT_EQ(SharedFileMode(), 0640u);
}

TEST(PrivateFiles, SharedFoldersAreMadeWithTheModeOfReports)
{
    const UmaskGuard guard;
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    qputenv(ExportUmaskVariable, "022");
    MakeNewFilesPrivate(); // this process: 077
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("kept")));
    ::chmod(QFile::encodeName(root.filePath(QStringLiteral("kept"))).constData(), 0700);

    QString error;
    ASSERT_TRUE(MakeSharedFolders(root.filePath(QStringLiteral("kept/2026/12")), &error))
        << error.toStdString();
    struct stat status {};
    for (const char* made : {"kept/2026", "kept/2026/12"}) {
        ASSERT_EQ(
            ::stat(QFile::encodeName(root.filePath(QLatin1String(made))).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0755u) << made;
    }
    ASSERT_EQ(::stat(QFile::encodeName(root.filePath(QStringLiteral("kept"))).constData(), &status),
              0);
    EXPECT_EQ(status.st_mode & 0777, 0700u) << "a folder that was there keeps its mode";

    QFile blocking(root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    EXPECT_FALSE(MakeSharedFolders(root.filePath(QStringLiteral("file/2026")), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(PrivateFiles, ExistingFilesLoseGroupAndOthersOnlyWhereNamed)
{
    QTemporaryDir dir;
    const QString configuration = Make(dir.filePath(QStringLiteral("taskvane.cr")), 0644);
    const QString missing = dir.filePath(QStringLiteral("taskvane.cr.bak"));
    const QString logs = MakeFolder(dir.filePath(QStringLiteral("logs")), 0755);
    const QString log = Make(dir.filePath(QStringLiteral("logs/11.12.2026.log")), 0640);
    const QString script = Make(dir.filePath(QStringLiteral("logs/tool")), 0755);
    const QString alreadyPrivate = Make(dir.filePath(QStringLiteral("logs/old.log")), 0600);
    // Outside the named paths, and reached only through a link inside them.
    const QString outside = Make(dir.filePath(QStringLiteral("language.frc")), 0644);
    ASSERT_TRUE(QFile::link(outside, dir.filePath(QStringLiteral("logs/link"))));

    const QStringList changed = TightenPrivateFiles({configuration, missing, logs});

    EXPECT_EQ(QSet<QString>(changed.begin(), changed.end()),
              QSet<QString>({configuration, logs, log, script}));
    EXPECT_EQ(ModeOf(configuration), 0600u);
    EXPECT_EQ(ModeOf(logs), 0700u);
    EXPECT_EQ(ModeOf(log), 0600u);
    EXPECT_EQ(ModeOf(script), 0700u);
    EXPECT_EQ(ModeOf(alreadyPrivate), 0600u);
    EXPECT_EQ(ModeOf(outside), 0644u);
    EXPECT_TRUE(TightenPrivateFiles({configuration, logs}).isEmpty());
}
