#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

// docvane as Taskvane starts it: umask 077 inherited, the session's umask in
// TASKVANE_EXPORT_UMASK (or none, as when it is run by hand under umask 077).
TEST(DocvaneFileModes, TheExportGetsTheSessionsModeAndThePreparedReportStaysPrivate)
{
    const struct {
        const char* variable;
        mode_t exportMode;
    } sessions[] = {{"022", 0644}, {"077", 0600}, {nullptr, 0600}};
    for (const auto& session : sessions) {
        SCOPED_TRACE(session.variable ? session.variable : "no variable");
        QTemporaryDir root;
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("program")));
        const QString exported = root.filePath(QStringLiteral("daily.pdf"));
        const QString prepared = root.filePath(QStringLiteral("program/taskvane.fp3"));
        // An earlier export open to everyone, an earlier prepared report open to the group.
        for (const auto& [path, mode] : {std::pair(exported, 0666), std::pair(prepared, 0640)}) {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.close();
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        }

        QProcess docvane;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TASKVANE_HOME"),
                           root.filePath(QStringLiteral("program")));
        environment.remove(QStringLiteral("TASKVANE_EXPORT_UMASK"));
        if (session.variable)
            environment.insert(QStringLiteral("TASKVANE_EXPORT_UMASK"),
                               QString::fromLatin1(session.variable));
        docvane.setProcessEnvironment(environment);
        docvane.setChildProcessModifier([] { ::umask(077); });
        docvane.start(QStringLiteral(DOCVANE_BINARY),
                      {QStringLiteral(EXAMPLES_FOLDER "/daily-report.fr3"),
                       QStringLiteral("-csilent"), QStringLiteral("-cexport:pdf:") + exported});
        ASSERT_TRUE(docvane.waitForFinished(60000));
        ASSERT_EQ(docvane.exitCode(), 0) << docvane.readAllStandardError().toStdString();

        EXPECT_EQ(ModeOf(exported), session.exportMode);
        EXPECT_EQ(ModeOf(prepared), 0600u);
        EXPECT_GT(QFile(exported).size(), 0);
    }
}

} // namespace
