#include "InstanceHolder.h"

#include "QtPrinters.h"
#include "SingleInstanceLock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

TEST(InstanceHolder, ARecordReadsBackWhateverTheFolderHolds)
{
    const InstanceHolder holders[] = {
        {4242, ProgramMode::Service, QStringLiteral("/var/lib/taskvane/plant1")},
        {7, ProgramMode::Desktop, QStringLiteral("/home/оператор/отчёты\nвторая строка")},
    };
    for (const InstanceHolder& holder : holders)
        EXPECT_EQ(InstanceHolder::FromRecord(holder.ToRecord()), holder) << holder.programFolder;
}

TEST(InstanceHolder, WhatIsNoRecordReadsAsNothing)
{
    for (const char* record : {"", "4242", "4242\nservice", "4242\nservice\n", "x\nservice\n/f",
                               "0\nservice\n/f", "-5\ndesktop\n/f", "4242\nwindow\n/f"})
        EXPECT_EQ(InstanceHolder::FromRecord(record), std::nullopt) << record;
}

TEST(InstanceHolder, TheHolderPublishesItselfInTheLockFileForTheNextCopy)
{
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    {
        SingleInstanceLock first(QStringLiteral("tkvn"));
        SingleInstanceLock second(QStringLiteral("tkvn"));
        EXPECT_FALSE(second.Publish("not the holder"));
        ASSERT_TRUE(first.TryAcquire());
        ASSERT_TRUE(first.Publish("a longer record of an earlier holder"));
        ASSERT_TRUE(first.Publish("12\nservice\n/f"));
        ASSERT_FALSE(second.TryAcquire());
        EXPECT_EQ(second.ReadHolder(), QByteArray("12\nservice\n/f"));
        EXPECT_EQ(second.ControlSocketPath(), runtime.filePath(QStringLiteral("tkvn.sock")));
    }
    qputenv("XDG_RUNTIME_DIR", saved);
}

} // namespace
