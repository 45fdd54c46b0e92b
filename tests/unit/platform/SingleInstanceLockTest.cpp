#include "SingleInstanceLock.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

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

TEST_F(SingleInstanceLockTest, RefusesALockFileThatIsASymlink)
{
    const QString target = runtimeDir_.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QFile::link(target, runtimeDir_.filePath(QStringLiteral("tkvn.lock"))));
    SingleInstanceLock lock(QStringLiteral("tkvn"));
    EXPECT_FALSE(lock.TryAcquire());
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
