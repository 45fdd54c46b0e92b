#include "SingleInstanceLock.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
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

// Sets an environment variable for the life of the object; nullptr unsets it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            saved_ = qgetenv(name);
        value ? qputenv(name, value) : qunsetenv(name);
    }
    ~ScopedVariable() { saved_ ? qputenv(name_, *saved_) : qunsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<QByteArray> saved_;
};

// Without $XDG_RUNTIME_DIR: a cache home and a temporary folder of the test's own.
class FallbackLockTest : public ::testing::Test {
protected:
    QString CacheHome() const { return root_.filePath(QStringLiteral("cache")); }
    QString CacheFolder() const { return root_.filePath(QStringLiteral("cache/taskvane")); }
    QString TempFolder() const
    {
        return root_.filePath(QStringLiteral("tmp/taskvane-%1").arg(::getuid()));
    }

    static mode_t Mode(const QString& path)
    {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
    }

    // Plants what another account could leave at the path.
    static bool Plant(const QString& what, const QString& path)
    {
        if (what == u"symlink")
            return QFile::link(QStringLiteral("/nonexistent"), path);
        const bool made =
            what == u"file" ? QFile(path).open(QIODevice::WriteOnly) : QDir().mkdir(path);
        return made && ::chmod(QFile::encodeName(path).constData(), 0777) == 0 &&
               ::chown(QFile::encodeName(path).constData(), 65534, 65534) == 0;
    }

    QTemporaryDir root_;
    ScopedVariable runtime_{"XDG_RUNTIME_DIR", nullptr};
    ScopedVariable cache_{"XDG_CACHE_HOME", CacheHome().toLocal8Bit().constData()};
    ScopedVariable temp_{"TMPDIR", root_.filePath(QStringLiteral("tmp")).toLocal8Bit().constData()};
};

TEST_F(FallbackLockTest, WhatAnotherAccountPlantsInTheTemporaryFolderPreventsNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    ASSERT_TRUE(QDir().mkpath(root_.filePath(QStringLiteral("tmp"))));
    for (const QString what : {"file", "folder", "symlink"}) {
        SCOPED_TRACE(what.toStdString());
        ASSERT_TRUE(Plant(what, TempFolder()));
        SingleInstanceLock first(QStringLiteral("tkvn"));
        ASSERT_TRUE(first.TryAcquire()) << first.Problem().toStdString();
        EXPECT_EQ(first.LockFilePath(), QDir(CacheFolder()).filePath(QStringLiteral("tkvn.lock")));
        EXPECT_EQ(Mode(CacheFolder()), 0700u);
        SingleInstanceLock second(QStringLiteral("tkvn"));
        EXPECT_FALSE(second.TryAcquire()) << "the second copy finds the lock";
        EXPECT_EQ(second.Problem(), QString());
        QFileInfo(TempFolder()).isDir() && !QFileInfo(TempFolder()).isSymLink()
            ? QDir(TempFolder()).removeRecursively()
            : QFile::remove(TempFolder());
    }
}

TEST_F(FallbackLockTest, OurOwnCacheFolderIsMadePrivate)
{
    ASSERT_TRUE(QDir().mkpath(CacheFolder()));
    ASSERT_EQ(::chmod(QFile::encodeName(CacheFolder()).constData(), 0777), 0);
    SingleInstanceLock lock(QStringLiteral("tkvn"));
    ASSERT_TRUE(lock.TryAcquire()) << lock.Problem().toStdString();
    EXPECT_EQ(Mode(CacheFolder()), 0700u);
    EXPECT_EQ(Mode(lock.LockFilePath()), 0600u);
}

TEST_F(FallbackLockTest, WithoutAUsableCacheFolderTheTemporaryFolderServes)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    ASSERT_TRUE(QDir().mkpath(CacheHome()));
    ASSERT_TRUE(QDir().mkpath(root_.filePath(QStringLiteral("tmp"))));
    ASSERT_TRUE(Plant(QStringLiteral("folder"), CacheFolder()));
    {
        SingleInstanceLock first(QStringLiteral("tkvn"));
        ASSERT_TRUE(first.TryAcquire()) << first.Problem().toStdString();
        EXPECT_EQ(first.LockFilePath(), QDir(TempFolder()).filePath(QStringLiteral("tkvn.lock")));
        EXPECT_EQ(Mode(TempFolder()), 0700u);
        SingleInstanceLock second(QStringLiteral("tkvn"));
        EXPECT_FALSE(second.TryAcquire());
        EXPECT_EQ(second.Problem(), QString());
    }
    // Neither can be had: a clear refusal naming both.
    ASSERT_TRUE(QDir(TempFolder()).removeRecursively());
    ASSERT_TRUE(Plant(QStringLiteral("folder"), TempFolder()));
    SingleInstanceLock refused(QStringLiteral("tkvn"));
    EXPECT_FALSE(refused.TryAcquire());
    EXPECT_EQ(refused.Problem(),
              QStringLiteral("no private folder for the lock: %1: it belongs to the user id 65534; "
                             "%2: it belongs to the user id 65534")
                  .arg(CacheFolder(), TempFolder()));
}

} // namespace
