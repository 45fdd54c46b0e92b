#include "CrashReporter.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

QString ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList Reports(const QString& folder)
{
    QStringList paths;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("crash_*")}, QDir::Files))
        paths << QDir(folder).filePath(name);
    return paths;
}

TEST(CrashReporter, ReportsAnErrorCaughtAtABoundaryAndGoesOn)
{
    QTemporaryDir dir;
    const QString logs = dir.filePath(QStringLiteral("logs"));
    CrashReporter::Install(logs);
    const QString first = CrashReporter::ReportException(QStringLiteral("log writer"),
                                                         std::runtime_error("disk full"));
    const QString second =
        CrashReporter::ReportException(QStringLiteral("log writer"), QStringLiteral("again"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    const QString report = ReadAll(first);
    EXPECT_TRUE(report.contains(QStringLiteral("Where: log writer"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Error: disk full")));
    EXPECT_TRUE(report.contains(QStringLiteral("Stack trace:")));
    EXPECT_EQ(Reports(logs).size(), 2);
}

using CrashReporterDeathTest = ::testing::Test;

TEST_F(CrashReporterDeathTest, FatalEndsLeaveOneReportEach)
{
    struct Case {
        const char* name;
        void (*crash)();
        const char* expected;
    };
    const Case cases[] = {
        // What the runtime does with an exception that leaves a noexcept function.
        {"uncaught exception",
         [] {
             try {
                 throw std::logic_error("broken invariant");
             } catch (...) {
                 std::terminate();
             }
         },
         "Error: broken invariant"},
        {"fatal signal", [] { std::raise(SIGSEGV); }, "Fatal signal: "},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString logs = dir.filePath(QStringLiteral("logs"));
        EXPECT_DEATH(
            {
                CrashReporter::Install(logs);
                c.crash();
            },
            "")
            << c.name;
        const QStringList reports = Reports(logs);
        ASSERT_EQ(reports.size(), 1) << c.name;
        const QString report = ReadAll(reports.first());
        EXPECT_TRUE(report.contains(QLatin1String(c.expected))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("Stack trace:"))) << c.name;
    }
}

} // namespace
