#include "RegularFile.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Problem = RegularFileRead::Problem;

struct ReadCase {
    const char* name;
    const char* file; // relative to the test's folder unless absolute
    qint64 maxBytes;
    Problem problem;
    QByteArray contents;
};

class RegularFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        Write("small", "<Report/>");
        QFile sparse(Path("sparse"));
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(SparseSize));
        ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
        QDir(dir.path()).mkdir(QStringLiteral("folder"));
        QFile::link(QStringLiteral("/dev/zero"), Path("zero"));
        QFile::link(Path("small"), Path("link"));
    }

    QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    void Write(const QString& name, const QByteArray& contents) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    static constexpr qint64 SparseSize = 64LL * 1024 * 1024 * 1024;
    QTemporaryDir dir;
};

TEST_F(RegularFileTest, OnlyARegularFileWithinTheLimitIsRead)
{
    const ReadCase cases[] = {
        {"a small file", "small", 100, Problem::None, "<Report/>"},
        {"exactly the limit", "small", 9, Problem::None, "<Report/>"},
        {"one byte over", "small", 8, Problem::TooLarge, {}},
        {"no limit", "small", 0, Problem::None, "<Report/>"},
        {"through a symbolic link", "link", 100, Problem::None, "<Report/>"},
        // 64 GiB that take no room: refused by its size, never read.
        {"a huge sparse file", "sparse", 32 * 1024 * 1024, Problem::TooLarge, {}},
        {"a FIFO nobody writes", "fifo", 100, Problem::NotRegular, {}},
        {"a folder", "folder", 100, Problem::NotRegular, {}},
        {"an endless device", "/dev/zero", 0, Problem::NotRegular, {}},
        {"a link to a device", "zero", 0, Problem::NotRegular, {}},
        {"a terminal", "/dev/tty", 0, Problem::NotRegular, {}},
        {"missing", "missing", 100, Problem::CannotOpen, {}},
    };
    for (const ReadCase& test : cases) {
        SCOPED_TRACE(test.name);
        const RegularFileRead read =
            ReadRegularFile(Path(QString::fromUtf8(test.file)), test.maxBytes);
        EXPECT_EQ(read.problem, test.problem);
        EXPECT_EQ(read.contents, test.contents);
        EXPECT_EQ(read.error.isEmpty(), test.problem != Problem::CannotOpen) << read.error;
    }
}

TEST_F(RegularFileTest, AFileLargerThanOneReadChunkIsReadWhole)
{
    QByteArray contents(3 * 1024 * 1024 + 17, 'x');
    contents.back() = 'y';
    Write(QStringLiteral("big"), contents);
    EXPECT_EQ(ReadRegularFile(Path(QStringLiteral("big")), contents.size()).contents, contents);
    EXPECT_EQ(ReadRegularFile(Path(QStringLiteral("big")), 0).contents, contents);
    EXPECT_EQ(ReadRegularFile(Path(QStringLiteral("big")), contents.size() - 1).problem,
              Problem::TooLarge);
}

TEST_F(RegularFileTest, AnUnreadableFileSaysWhy)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    Write(QStringLiteral("secret"), "x");
    QFile::setPermissions(Path(QStringLiteral("secret")), QFileDevice::WriteOwner);
    const RegularFileRead read = ReadRegularFile(Path(QStringLiteral("secret")), 0);
    EXPECT_EQ(read.problem, Problem::CannotOpen);
    EXPECT_EQ(read.error, QStringLiteral("Permission denied"));
}

} // namespace
