#include "AdminSandbox.h"
#include "ConfigurationFile.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "QtPrinters.h"
#include "TaskGlobals.h"

#include <gtest/gtest.h>

namespace {

// The backup Taskvane keeps at a save is a configuration like any other.
TEST(AdminBackupTest, CheckAndDecryptReadTheBackupOfASave)
{
    const AdminSandbox sandbox;
    const TaskGlobals globals;
    const FileSettingsStore settings = sandbox.Settings();
    const QString file = sandbox.Path(QStringLiteral("taskvane.cr"));
    for (const char* name : {"Morning", "Evening"}) {
        auto* task = new TLaunchTask;
        task->SetName(QString::fromLatin1(name));
        task->path = QStringLiteral("/r/a.fr3");
        TasksList->Add(task);
    }
    TasksList->SaveToFile(file, settings);
    TasksList->Remove(TasksList->Items(1));
    TasksList->SaveToFile(file, settings);

    const AdminRun check = sandbox.Run({"check", "taskvane.cr.bak"});
    EXPECT_EQ(check.exitCode, 0) << check.errorLines.join(u'\n');
    EXPECT_TRUE(check.out.endsWith(QStringLiteral("2 of 2 tasks loaded, 0 parameters\n")))
        << check.out;
    const AdminRun decrypt = sandbox.Run({"decrypt", "taskvane.cr.bak"});
    EXPECT_EQ(decrypt.exitCode, 0) << decrypt.errorLines.join(u'\n');
    EXPECT_TRUE(decrypt.out.contains(QStringLiteral("name=\"Evening\""))) << decrypt.out;
    EXPECT_FALSE(sandbox.Run({"decrypt", "taskvane.cr"}).out.contains(QStringLiteral("Evening")));
}

} // namespace
