#include "DesignerLauncher.h"

#include "TaskEditFormFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <sys/types.h>

namespace {

// The designer's command line, as the system has it.
QStringList CommandLineOf(qint64 pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    QStringList words;
    for (const QByteArray& word : cmdline.readAll().split('\0'))
        words << QString::fromLocal8Bit(word);
    return words;
}

TEST(DesignerLauncher, TheDesignerFoundOnThePathOpensTheTemplate)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("shift.fr3"));
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH",
            QFileInfo(QStringLiteral(DESIGNER_BINARY)).absolutePath().toLocal8Bit() + ':' + path);
    const qint64 pid = OpenInDesigner(nullptr, file);
    qputenv("PATH", path);
    ASSERT_GT(pid, 0);
    const QStringList words = CommandLineOf(pid);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_GE(words.size(), 2);
    EXPECT_EQ(QFileInfo(words[0]).fileName(), QStringLiteral("taskvane-designer"));
    EXPECT_EQ(words[1], file);
}

using TaskEditDesignTest = TaskEditFormTest;

TEST_F(TaskEditDesignTest, TheDesignButtonSitsAboveTheTemplateField)
{
    form.show();
    auto* design = Find<QAbstractButton>(form, "DesignButton");
    const QWidget* field = Edit("ReportPathEdit");
    EXPECT_TRUE(design->isVisible());
    EXPECT_EQ(design->geometry().right(),
              Find<QAbstractButton>(form, "Button3")->geometry().right());
    EXPECT_LT(design->geometry().bottom(), field->geometry().top());
    EXPECT_FALSE(design->text().isEmpty());
}

} // namespace
