// The real designer on a real X server (Xvfb), driven by X input, ended by
// kill -9 with a change unsaved, and started again on the same template.

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A page filled by one text, so that the middle of the canvas is on it.
const QByteArray Template = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report Name="Crash">
  <Page Width="210" Height="297" LeftMargin="0" TopMargin="0" RightMargin="0" BottomMargin="0">
    <Band Height="290">
      <Text Left="0" Top="0" Width="200" Height="280">Shift output</Text>
    </Band>
  </Page>
</Report>
)";

// A process of the test's own, ended with it.
struct OwnProcess {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    ~OwnProcess()
    {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }
};

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class DesignerCrash : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "python3"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps)";
        }
        ASSERT_TRUE(root.isValid());
        xvfb.process->start(QStringLiteral("Xvfb"),
                            {QStringLiteral("-displayfd"), QStringLiteral("1"),
                             QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                             QStringLiteral("-screen"), QStringLiteral("0"),
                             QStringLiteral("1280x1024x24")});
        ASSERT_TRUE(xvfb.process->waitForReadyRead(20000)) << "Xvfb did not start";
        environment.insert(QStringLiteral("DISPLAY"),
                           QStringLiteral(":") +
                               QString::fromLatin1(xvfb.process->readLine().trimmed()));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        environment.insert(QStringLiteral("HOME"), root.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), DataHome());
        environment.insert(QStringLiteral("TASKVANE_DESIGNER_AUTOSAVE_MS"), QStringLiteral("200"));
        QFile file(TemplatePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Template);
    }

    QString DataHome() const { return root.filePath(QStringLiteral("data")); }
    QString TemplatePath() const { return root.filePath(QStringLiteral("crash.xml")); }

    void StartDesigner(OwnProcess& designer) const
    {
        designer.process->setProcessEnvironment(environment);
        designer.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        designer.process->start(QStringLiteral(DESIGNER_BINARY), {TemplatePath()});
        ASSERT_TRUE(designer.process->waitForStarted());
    }

    // Real X input through the same tool the README's pictures are taken with.
    void Input(const QStringList& arguments) const
    {
        QProcess xshot;
        xshot.setProcessEnvironment(environment);
        xshot.start(QStringLiteral("python3"),
                    QStringList{QStringLiteral(XSHOT_SCRIPT)} + arguments);
        ASSERT_TRUE(xshot.waitForFinished(20000));
        ASSERT_EQ(xshot.exitCode(), 0) << xshot.readAllStandardError().toStdString();
    }

    // The middle of the window, on the canvas between the docks.
    void ClickCanvas() const
    {
        Input({QStringLiteral("click"), QStringLiteral("550"), QStringLiteral("400")});
    }

    // The copy the designer keeps of unsaved changes, once there is one.
    QString AutosaveCopy() const
    {
        QDirIterator files(DataHome(), QDir::Files, QDirIterator::Subdirectories);
        return files.hasNext() ? files.next() : QString();
    }

    QTemporaryDir root;
    OwnProcess xvfb;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

TEST_F(DesignerCrash, ChangeLeftByAKilledDesignerIsOfferedAndRestored)
{
    QByteArray copy;
    {
        OwnProcess designer;
        StartDesigner(designer);
        // Until the window is up the clicks and keys go nowhere; once it is,
        // the text is selected and moved a grid step, and the copy appears.
        QDeadlineTimer deadline(60000);
        QString copyPath;
        while (copyPath.isEmpty() && !deadline.hasExpired()) {
            ASSERT_EQ(designer.process->state(), QProcess::Running);
            ClickCanvas();
            Input({QStringLiteral("key"), QStringLiteral("Right")});
            QTest::qWait(200);
            copyPath = AutosaveCopy();
        }
        ASSERT_FALSE(copyPath.isEmpty()) << "no autosave copy appeared";
        // The copy is written whole before it takes its name.
        copy = ReadFile(copyPath);
        designer.process->kill();
        ASSERT_TRUE(designer.process->waitForFinished(10000));
        EXPECT_EQ(designer.process->exitStatus(), QProcess::CrashExit);
    }
    ASSERT_FALSE(copy.isEmpty());
    ASSERT_NE(copy, Template) << "the copy holds no change";
    EXPECT_FALSE(copy.contains(R"(<Text Left="0" Top="0")")) << copy.toStdString();
    ASSERT_EQ(ReadFile(TemplatePath()).toStdString(), Template.toStdString())
        << "the change was saved, not kept aside";

    OwnProcess designer;
    StartDesigner(designer);
    // The offer is answered with its default (Yes), then the design saved.
    QDeadlineTimer deadline(60000);
    while (ReadFile(TemplatePath()) != copy && !deadline.hasExpired()) {
        ASSERT_EQ(designer.process->state(), QProcess::Running);
        Input({QStringLiteral("key"), QStringLiteral("Return")});
        ClickCanvas();
        Input({QStringLiteral("key"), QStringLiteral("Control_L+s")});
        QTest::qWait(200);
    }
    EXPECT_EQ(ReadFile(TemplatePath()).toStdString(), copy.toStdString())
        << "the change did not come back";
    EXPECT_TRUE(AutosaveCopy().isEmpty()) << "a saved template keeps no copy";
}

} // namespace
