#include "ExportFilter.h"
#include "PreparedReportXml.h"
#include "PrivateFiles.h"
#include "ReportPrinting.h"
#include "ReportTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

TPreparedReport OnePage()
{
    return TPreparedReport{QStringLiteral("modes"),
                           {Page({Text(10, 10, 40, 6, QStringLiteral("x"))})}};
}

struct Writer {
    const char* what;
    bool forOthers;
    std::function<void(const QString& fileName)> write;
};

// What a user or another account could have left at the target.
struct OldTarget {
    const char* what;
    std::function<void(const QString& fileName, const QString& outside)> make;
};

class ReplacementFileTest : public testing::Test {
protected:
    ReplacementFileTest() : saved_(qgetenv(ExportUmaskVariable)) {}
    ~ReplacementFileTest() override
    {
        saved_.isNull() ? qunsetenv(ExportUmaskVariable) : qputenv(ExportUmaskVariable, saved_);
    }

    QTemporaryDir folder;

private:
    QByteArray saved_;
};

TEST_F(ReplacementFileTest, ReportsForOthersTakeTheSessionsModeAndTheProgramsOwnStayPrivate)
{
    const Writer writers[] = {
        {"an export", true,
         [](const QString& fileName) {
             FindExportFilter(u"pdf")->Export(OnePage(), fileName);
         }},
        {"a printed file", true,
         [](const QString& fileName) {
             QPrinter printer(QPrinter::HighResolution);
             printer.setOutputFormat(QPrinter::PdfFormat);
             printer.setOutputFileName(fileName);
             PrintReport(OnePage(), printer);
         }},
        {"the prepared report", false,
         [](const QString& fileName) {
             SavePreparedReport(fileName, OnePage());
         }},
    };
    const OldTarget olds[] = {
        {"nothing",
         [](const QString&, const QString&) {
         }},
        {"a file open to everyone",
         [](const QString& fileName, const QString&) {
             WriteFile(fileName, "old");
             ASSERT_EQ(::chmod(QFile::encodeName(fileName).constData(), 0666), 0);
         }},
        {"a link to another file",
         [](const QString& fileName, const QString& outside) {
             ASSERT_TRUE(QFile::link(outside, fileName));
         }},
    };
    const struct {
        const char* umask;
        mode_t mode;
    } sessions[] = {{"022", 0644}, {"077", 0600}, {"002", 0664}};

    const QString outside = folder.filePath(QStringLiteral("outside.txt"));
    WriteFile(outside, "not to be touched");
    ASSERT_EQ(::chmod(QFile::encodeName(outside).constData(), 0600), 0);
    for (const auto& session : sessions) {
        qputenv(ExportUmaskVariable, session.umask);
        for (const Writer& writer : writers) {
            for (const OldTarget& old : olds) {
                SCOPED_TRACE(std::string(session.umask) + ", " + writer.what + " over " + old.what);
                const QString fileName = folder.filePath(QStringLiteral("report"));
                old.make(fileName, outside);
                ASSERT_NO_THROW(writer.write(fileName));
                EXPECT_FALSE(QFileInfo(fileName).isSymLink());
                EXPECT_EQ(ModeOf(fileName), writer.forOthers ? session.mode : mode_t{0600});
                EXPECT_NE(ReadFile(fileName), "old");
                EXPECT_EQ(ReadFile(outside), "not to be touched");
                EXPECT_EQ(ModeOf(outside), 0600u);
                ASSERT_TRUE(QFile::remove(fileName));
                EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                          QStringList{"outside.txt"})
                    << "no temporary file is left";
            }
        }
    }
}

} // namespace
