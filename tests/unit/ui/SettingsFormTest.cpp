#include "SettingsForm.h"

#include "AutostartEntry.h"
#include "FileSettingsStore.h"
#include "LogCapture.h"
#include "ModalDialogs.h"
#include "NotificationSettings.h"
#include "ProgramFolder.h"
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The settings dialog over a temporary $XDG_CONFIG_HOME and settings store.
class SettingsFormTest : public DialogTest {
protected:
    SettingsFormTest()
    {
        wasSet_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        saved_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    }
    ~SettingsFormTest() override
    {
        if (wasSet_)
            qputenv("XDG_CONFIG_HOME", saved_);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    QCheckBox* Box(const TSettingsForm& form) { return Find<QCheckBox>(form, "AutoStartBox"); }
    QCheckBox* NotifyBox(const TSettingsForm& form) { return Find<QCheckBox>(form, "NotifyBox"); }
    void Click(const TSettingsForm& form, const char* button)
    {
        QTest::mouseClick(Find<QPushButton>(form, button), Qt::LeftButton);
    }
    // Shows the dialog, sets the box and presses the button.
    void Confirm(bool ticked, const char* button = "Button1")
    {
        TSettingsForm form(nullptr, settings);
        form.show();
        Box(form)->setChecked(ticked);
        Click(form, button);
        EXPECT_FALSE(form.isVisible());
    }
    bool ShowsTicked()
    {
        TSettingsForm form(nullptr, settings);
        form.show();
        return Box(form)->isChecked();
    }

    QTemporaryDir config;
    FileSettingsStore settings{config.filePath(QStringLiteral("registry"))};
    TAutostartEntry entry{QStringLiteral("TASKVANE"), config.filePath(QStringLiteral("autostart"))};

private:
    bool wasSet_ = false;
    QByteArray saved_;
};

TEST_F(SettingsFormTest, OkWritesAndRemovesTheEntryOfThisProgram)
{
    EXPECT_FALSE(ShowsTicked());
    Confirm(true);
    EXPECT_TRUE(entry.Starts(AutoStartCommand()));
    EXPECT_TRUE(ShowsTicked());

    Confirm(false);
    EXPECT_FALSE(QFile::exists(entry.FileName()));
    EXPECT_FALSE(ShowsTicked());

    Confirm(false);
    EXPECT_FALSE(QFile::exists(entry.FileName()));
    EXPECT_TRUE(TMessageBoxes::TakeUnattendedRequests().isEmpty()) << "nothing to report";
}

TEST_F(SettingsFormTest, CancelWritesNothing)
{
    Confirm(true, "CancelButton");
    EXPECT_FALSE(QFile::exists(entry.FileName()));
    entry.Write(AutoStartCommand());
    Confirm(false, "CancelButton");
    EXPECT_TRUE(entry.Starts(AutoStartCommand()));
}

TEST_F(SettingsFormTest, EntryOfAnotherCopyShowsTickedAndOkMakesItStartThisOne)
{
    entry.Write({QStringLiteral("/usr/bin/taskvane")});
    EXPECT_TRUE(ShowsTicked());
    Confirm(true);
    EXPECT_TRUE(entry.Starts(AutoStartCommand())) << "OK points the entry at this program";

    entry.Write({});
    EXPECT_FALSE(ShowsTicked()) << "an entry that starts nothing is not set";
}

TEST_F(SettingsFormTest, EntryStartsThisExecutableWithItsProgramFolder)
{
    const QByteArray saved = qgetenv("TASKVANE_HOME");
    const QString folder = config.filePath(QStringLiteral("my \"100%\" folder"));
    qputenv("TASKVANE_HOME", folder.toLocal8Bit());
    Confirm(true);
    qputenv("TASKVANE_HOME", saved);
    EXPECT_EQ(entry.Command(),
              QStringList({ExecutablePath(), QStringLiteral("--program-folder"), folder}));
}

TEST_F(SettingsFormTest, UnreadableEntryIsLoggedAndShowsUnticked)
{
    LogCapture log;
    QDir().mkpath(entry.FileName());
    EXPECT_FALSE(ShowsTicked());
    EXPECT_EQ(log.Lines(), QStringList{QStringLiteral("Не удалось прочитать настройки!")});
}

TEST_F(SettingsFormTest, FailedWriteIsLoggedShownAndTheDialogClosesAnyway)
{
    LogCapture log;
    QFile blocker(config.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    TSettingsForm form(nullptr, settings);
    form.show();
    Box(form)->setChecked(true);
    Click(form, "Button1");

    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const QList<TMessageBoxRequest> boxes = TMessageBoxes::TakeUnattendedRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Не удалось сохранить настройки!"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("Настройки"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].owner, &form);
    EXPECT_EQ(log.Lines(), QStringList{QStringLiteral("Не удалось сохранить настройки!")});
}

TEST_F(SettingsFormTest, CaptionsComeFromTheLanguageFile)
{
    const LanguageFile language({
        {QStringLiteral("qr0638"), QStringLiteral("Settings"), QStringLiteral("Настройки")},
        {QStringLiteral("qr0667"), QStringLiteral("Start with the session"),
         QStringLiteral("Запускать при старте Windows")},
    });
    TSettingsForm form(nullptr, settings);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Settings"));
    EXPECT_EQ(Box(form)->text(), QStringLiteral("Start with the session"));
    EXPECT_EQ(Find<QPushButton>(form, "CancelButton")->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(Find<QPushButton>(form, "Button1")->text(), QStringLiteral("ОК"));
}

TEST_F(SettingsFormTest, ShownModallyThroughTheHook)
{
    SetNextModalHandler([](QDialog& dialog) {
        EXPECT_EQ(SettingsForm, &dialog);
        Find<QCheckBox>(dialog, "AutoStartBox")->setChecked(true);
        Find<QPushButton>(dialog, "Button1")->click();
    });
    ShowSettingsForm(nullptr, settings);
    EXPECT_EQ(SettingsForm, nullptr);
    EXPECT_TRUE(entry.Starts(AutoStartCommand()));
}

TEST_F(SettingsFormTest, RunFailureNotificationsAreOnUntilTheUserTurnsThemOff)
{
    const auto showsNotifyTicked = [this] {
        TSettingsForm form(nullptr, settings);
        form.show();
        return NotifyBox(form)->isChecked();
    };
    const auto confirmNotify = [this](bool ticked, const char* button) {
        TSettingsForm form(nullptr, settings);
        form.show();
        NotifyBox(form)->setChecked(ticked);
        Click(form, button);
    };
    EXPECT_TRUE(showsNotifyTicked()) << "on by default";
    EXPECT_TRUE(RunFailureNotificationsOn(settings));
    confirmNotify(false, "CancelButton");
    EXPECT_TRUE(RunFailureNotificationsOn(settings));
    confirmNotify(false, "Button1");
    EXPECT_FALSE(RunFailureNotificationsOn(settings));
    EXPECT_EQ(settings.ReadString(NotificationSettingsKey, RunFailuresValueName),
              QStringLiteral("0"));
    EXPECT_FALSE(showsNotifyTicked());
    confirmNotify(true, "Button1");
    EXPECT_TRUE(showsNotifyTicked());
    EXPECT_TRUE(TMessageBoxes::TakeUnattendedRequests().isEmpty());
}

TEST_F(SettingsFormTest, AStoreThatCannotTakeTheNotificationChoiceIsToldAndLogged)
{
    LogCapture log;
    // The store's root is a file: no key can be made below it.
    QFile blocker(config.filePath(QStringLiteral("registry")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    TSettingsForm form(nullptr, settings);
    form.show();
    NotifyBox(form)->setChecked(false);
    Click(form, "Button1");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    const QList<TMessageBoxRequest> boxes = TMessageBoxes::TakeUnattendedRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Не удалось сохранить настройки!"));
    EXPECT_TRUE(log.Lines().contains(QStringLiteral("Не удалось сохранить настройки!")));
}

} // namespace
