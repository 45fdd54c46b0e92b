#include "SingleInstanceLock.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class SingleInstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtimeDir_.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved_); }

    QTemporaryDir runtimeDir_;
    QByteArray saved_;
};

TEST_F(SingleInstanceLockTest, OnlyOneHolderAtATime)
{
    SingleInstanceLock first(QStringLiteral("tkvn"));
    EXPECT_EQ(first.LockFilePath(), QDir(runtimeDir_.path()).filePath(QStringLiteral("tkvn.lock")));
    ASSERT_TRUE(first.TryAcquire());
    EXPECT_TRUE(first.TryAcquire());
    {
        SingleInstanceLock second(QStringLiteral("tkvn"));
        EXPECT_FALSE(second.TryAcquire());
        SingleInstanceLock otherName(QStringLiteral("other"));
        EXPECT_TRUE(otherName.TryAcquire());
    }
}

TEST_F(SingleInstanceLockTest, IsReleasedWithItsHolder)
{
    {
        SingleInstanceLock first(QStringLiteral("tkvn"));
        ASSERT_TRUE(first.TryAcquire());
    }
    SingleInstanceLock next(QStringLiteral("tkvn"));
    EXPECT_TRUE(next.TryAcquire());
}

TEST_F(SingleInstanceLockTest, AnotherCopyIsNoProblemToReport)
{
    SingleInstanceLock first(QStringLiteral("tkvn"));
    ASSERT_TRUE(first.TryAcquire());
    SingleInstanceLock second(QStringLiteral("tkvn"));
    EXPECT_FALSE(second.TryAcquire());
    EXPECT_EQ(second.Problem(), QString());
}

TEST_F(SingleInstanceLockTest, ALockFileThatCannotBeUsedIsRefusedWithTheReason)
{
    struct Row {
        const char* what;
        std::function<void(const QString& lockFile)> prepare;
        const char* reason;
    };
    const QString target = runtimeDir_.filePath(QStringLiteral("elsewhere"));
    const Row rows[] = {
        {"a symlink", [&](const QString& lockFile) { ASSERT_TRUE(QFile::link(target, lockFile)); },
         "it is a symbolic link"},
        {"a folder", [](const QString& lockFile) { ASSERT_TRUE(QDir().mkdir(lockFile)); },
         "Is a directory"},
        {"another user's file",
         [](const QString& lockFile) {
             QFile file(lockFile);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             // Only root can give a file away; others cannot even open such a file.
             if (::geteuid() != 0 ||
                 ::chown(QFile::encodeName(lockFile).constData(), 65534, 65534) != 0)
                 GTEST_SKIP() << "giving a file to another user needs root";
         },
         "it belongs to the user id 65534"},
    };
    for (const Row& row : rows) {
        const QString lockFile = runtimeDir_.filePath(QStringLiteral("tkvn.lock"));
        row.prepare(lockFile);
        if (IsSkipped())
            return;
        SingleInstanceLock lock(QStringLiteral("tkvn"));
        EXPECT_FALSE(lock.TryAcquire()) << row.what;
        EXPECT_EQ(lock.Problem(), lockFile + QStringLiteral(": ") + row.reason) << row.what;
        EXPECT_FALSE(QFile::exists(target)) << row.what;
        QFileInfo(lockFile).isDir() ? QDir(lockFile).removeRecursively() : QFile::remove(lockFile);
    }
}

} // namespace
