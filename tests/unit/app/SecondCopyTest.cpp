#include "SecondCopy.h"

#include "InstanceHolder.h"
#include "QtPrinters.h"
#include "SingleInstanceLock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SecondCopy, SaysWhoHoldsTheLockAsFarAsTheLockFileTells)
{
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    SingleInstanceLock holder(QStringLiteral("tkvn"));
    ASSERT_TRUE(holder.TryAcquire());
    SingleInstanceLock second(QStringLiteral("tkvn"));
    ASSERT_FALSE(second.TryAcquire());
    // Taken, but its holder has not written who it is yet.
    EXPECT_EQ(HeldByText(second), QStringLiteral("Taskvane уже запущен этим пользователем"));
    const struct {
        InstanceHolder holder;
        QString text;
    } rows[] = {
        {{4242, ProgramMode::Service, QStringLiteral("/var/lib/taskvane/plant1")},
         QStringLiteral("Taskvane уже запущен этим пользователем: процесс 4242 (служба), папка "
                        "программы /var/lib/taskvane/plant1")},
        {{77, ProgramMode::Desktop, QStringLiteral("/home/оператор/.local/share/taskvane")},
         QStringLiteral("Taskvane уже запущен этим пользователем: процесс 77 (с рабочим столом), "
                        "папка программы /home/оператор/.local/share/taskvane")},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(holder.Publish(row.holder.ToRecord()));
        EXPECT_EQ(HeldByText(second), row.text);
    }
    qputenv("XDG_RUNTIME_DIR", saved);
}

} // namespace
