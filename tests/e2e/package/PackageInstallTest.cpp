// The Debian package that scripts/package builds, named by $TASKVANE_PACKAGE:
// its files and dependencies, then the programs unpacked into a clean root
// and started with a fresh home, as an installed copy.
#include "FileSettingsStore.h"
#include "QtPrinters.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

constexpr int DeadlineMs = 30000;

QString RunTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(DeadlineMs)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class PackageInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        package = qEnvironmentVariable("TASKVANE_PACKAGE");
        if (package.isEmpty())
            GTEST_SKIP() << "TASKVANE_PACKAGE names no package; scripts/test builds one";
        ASSERT_TRUE(QFileInfo::exists(package)) << package;
    }

    // The environment of a user who has never run Taskvane.
    QProcessEnvironment FreshUser() const
    {
        QProcessEnvironment environment;
        for (const char* kept : {"PATH", "LANG", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (qEnvironmentVariableIsSet(kept))
                environment.insert(QString::fromLatin1(kept), qEnvironmentVariable(kept));
        }
        environment.insert(QStringLiteral("HOME"), Home());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

    QString Home() const { return root.filePath(QStringLiteral("home")); }
    QString Installed(const QString& path) const
    {
        return root.filePath(QStringLiteral("install/usr/") + path);
    }

    QString package;
    QTemporaryDir root;
};

TEST_F(PackageInstall, HoldsTheProgramsAndTheirDesktopFilesAndDependsOnTheirLibraries)
{
    QStringList files;
    for (const QString& line :
         RunTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), package}).split(u'\n'))
        files << line.section(u' ', -1);
    for (const char* path :
         {"./usr/bin/taskvane", "./usr/bin/taskvane-admin", "./usr/bin/docvane",
          "./usr/bin/taskvane-designer", "./usr/share/applications/taskvane-designer.desktop",
          "./usr/share/man/man1/taskvane-designer.1.gz",
          "./usr/share/taskvane/examples/daily-report.fr3",
          "./usr/share/applications/taskvane.desktop",
          "./usr/share/icons/hicolor/scalable/apps/taskvane.svg",
          "./usr/share/icons/hicolor/16x16/apps/taskvane.png",
          "./usr/share/icons/hicolor/48x48/apps/taskvane.png",
          "./usr/share/icons/hicolor/256x256/apps/taskvane.png",
          "./usr/share/man/man1/taskvane.1.gz", "./usr/share/man/man1/taskvane-admin.1.gz",
          "./usr/share/man/man1/docvane.1.gz", "./usr/share/doc/taskvane/copyright",
          "./usr/share/doc/taskvane/changelog.gz", "./usr/lib/systemd/user/taskvane.service",
          "./usr/lib/systemd/system/taskvane@.service"})
        EXPECT_TRUE(files.contains(QString::fromLatin1(path))) << path;

    const QString depends = RunTool(QStringLiteral("dpkg-deb"),
                                    {QStringLiteral("-f"), package, QStringLiteral("Depends")});
    for (const char* dependency : {"libc6", "libstdc++6", "libqt6core6", "libqt6gui6",
                                   "libqt6widgets6", "libqt6printsupport6", "libqt6sql6",
                                   "libqt6sql6-sqlite", "qt6-translations-l10n", "libsystemd0"})
        EXPECT_TRUE(depends.contains(QString::fromLatin1(dependency)))
            << dependency << " in " << depends;
    // The OPC UA server serves its own sockets: Qt Network and what it loads
    // (Kerberos, proxy lookup) stay out of the program's memory.
    EXPECT_FALSE(depends.contains(QStringLiteral("libqt6network6"))) << depends;
}

TEST_F(PackageInstall, TheInstalledProgramKeepsItsFolderInTheUsersDataHome)
{
    RunTool(QStringLiteral("dpkg-deb"),
            {QStringLiteral("-x"), package, root.filePath(QStringLiteral("install"))});
    QDir().mkpath(Home());
    QDir().mkpath(root.filePath(QStringLiteral("run")));
    // Any free port, so that the run never meets a real Taskvane.
    FileSettingsStore(QDir(Home()).filePath(QStringLiteral(".config/taskvane/registry")))
        .WriteString(QStringLiteral("\\Software\\Taskvane\\OpcUa"), QStringLiteral("EndpointUrl"),
                     QStringLiteral("opc.tcp://127.0.0.1:0"));
    const QString folder = QDir(Home()).filePath(QStringLiteral(".local/share/taskvane"));

    EXPECT_EQ(RunTool(Installed(QStringLiteral("bin/taskvane-admin")), {QStringLiteral("where")},
                      FreshUser()),
              folder + u'\n');
    EXPECT_EQ((QFile::permissions(folder) & 0x0077).toInt(), 0) << "readable by the user only";

    QProcess program;
    program.setProcessEnvironment(FreshUser());
    program.start(Installed(QStringLiteral("bin/taskvane")), QStringList());
    ASSERT_TRUE(program.waitForStarted());
    const QDir logs(QDir(folder).filePath(QStringLiteral("logs")));
    const auto started = [&] {
        for (const QString& name : logs.entryList({QStringLiteral("launcher_*.txt")})) {
            QFile file(logs.filePath(name));
            if (file.open(QIODevice::ReadOnly) &&
                QString::fromUtf8(file.readAll()).contains(QStringLiteral(" - Запуск Taskvane (")))
                return true;
        }
        return false;
    };
    const QDeadlineTimer deadline(DeadlineMs);
    while (!started() && !deadline.hasExpired() && program.state() == QProcess::Running)
        QThread::msleep(50);
    EXPECT_TRUE(started()) << program.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(program.processId()), SIGINT);
    ASSERT_TRUE(program.waitForFinished(DeadlineMs));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
}

} // namespace
