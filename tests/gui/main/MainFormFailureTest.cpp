// How the main window tells of what failed and keeps what the user did.

#include "ConfigurationFile.h"
#include "Crypter.h"
#include "FailingClock.h"
#include "MainFormFixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <functional>
#include <stdexcept>

namespace {

QByteArray Contents(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Overwrites the file with the given bytes; a failed ASSERT_TRUE here returns only from this
// helper, so the calling test goes on and fails later on the contents.
void Store(const QString& fileName, const QByteArray& content)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// True when this user may write into the folder whatever its permission bits
// say (root): then a read-only folder shows nothing.
bool PermissionsAreIgnored(const QString& folder)
{
    // The probe goes into the folder under test and is removed at once, so the folder holds
    // afterwards only what the save cases compare.
    QFile probe(QDir(folder).filePath(QStringLiteral("probe")));
    const bool written = probe.open(QIODevice::WriteOnly);
    probe.remove();
    return written;
}

QString StatusText(const TMainForm& form)
{
    // Precondition: the form has a QLabel child named StatusBar1, since findChild yields null when
    // none matches and the text call would then crash.
    return form.findChild<QLabel*>(QStringLiteral("StatusBar1"))->text();
}

// Every failed save must open its message box with this text, and its log record with this text
// followed by ": " and the reason.
const QString SaveFailed = QStringLiteral("Команда не выполнена \"Сохранить конфигурацию\"");

class MainFormFailures : public MainFormEditing {
protected:
    QString ConfigFile() const { return folder.filePath(QStringLiteral("taskvane.cr")); }
    // The backup path comes from ConfigurationBackupName, so these tests follow whatever name it
    // derives beside the configuration.
    QString BackupFile() const { return ConfigurationBackupName(ConfigFile()); }

    // The one message box a command showed; fails when it showed another number.
    static TMessageBoxRequest OneBox()
    {
        // TakeUnattendedRequests drains the queue, so each call sees only the boxes shown since
        // the previous call.
        const QList<TMessageBoxRequest> boxes = TMessageBoxes::TakeUnattendedRequests();
        EXPECT_EQ(boxes.size(), 1);
        // With no box shown, a default request is returned after the failed EXPECT, so the
        // caller's field checks fail instead of reading past an empty list.
        return boxes.isEmpty() ? TMessageBoxRequest{} : boxes.first();
    }

    // Deletes the first row answering Yes to the confirmation, then drains that confirmation so
    // OneBox later counts only the save's own box.
    void DeleteFirstTask()
    {
        Select(0);
        TMessageBoxes::SetNextAnswer(QMessageBox::Yes);
        form->DeleteToolButtonClick();
        TMessageBoxes::TakeUnattendedRequests();
    }
};

TEST_F(MainFormFailures, AFailedSaveIsToldAndLeavesTheListTheFileAndTheBackupAlone)
{
    // A first good save makes the backup, so each failing case can be checked to leave a real
    // backup unchanged.
    form->SaveToolButtonClick(); // the backup now exists
    ASSERT_TRUE(QFile::exists(BackupFile()));
    DeleteFirstTask();
    // Snapshots of the list, the file and the backup after the delete; every failed save below
    // must leave all three exactly as they are here.
    const QStringList names = Names();
    const QByteArray file = Contents(ConfigFile());
    const QByteArray backup = Contents(BackupFile());
    const QString folderPath = folder.path();

    // Each case breaks saving one way; repair undoes it before any assertion, so the next case and
    // the closing save start from a working folder.
    const struct {
        const char* situation;
        std::function<bool()> breakIt; // false: the situation cannot be made here
        std::function<void()> repair;
        const char* reason; // part of the reason the box and the log give
    } cases[] = {
        {"the folder is read-only",
         [&] {
             // Owner read and execute only: the folder can still be listed but new files cannot be
             // created in it.
             QFile::setPermissions(folderPath, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             // False when this user writes anyway, and then the loop restores the bits and skips
             // the case.
             return !PermissionsAreIgnored(folderPath);
         },
         [&] {
             QFile::setPermissions(folderPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
         },
         "Cannot save"},
        {"the key setting cannot be used",
         [&] {
             // A key value the save cannot use; the box and log must name the CipherKey setting.
             settings.WriteString(CipherKeySettingsKey, CipherKeyValueName, QStringLiteral("bad"));
             return true;
         },
         [&] { settings.DeleteValue(CipherKeySettingsKey, CipherKeyValueName); }, "CipherKey"},
        {"a field holds a control character",
         [&] {
             // After the delete, row 0 holds the former second task; QChar(7) is U+0007, the code
             // point the reason must name.
             TasksList->Items(0)->printer = QStringLiteral("HP") + QChar(7);
             return true;
         },
         [&] { TasksList->Items(0)->printer.clear(); }, "U+0007"},
        {"the backup cannot be replaced",
         [&] { return QFile::remove(BackupFile()) && QDir(folderPath).mkdir(BackupFile()); },
         [&] {
             // The directory is removed and the backup bytes snapped earlier are written back, so
             // the final comparison sees the original backup.
             QDir(folderPath).rmdir(BackupFile());
             Store(BackupFile(), backup);
         },
         "taskvane.cr.bak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        // The capture lives for one iteration, so each case's log records are counted on their
        // own.
        LogCapture log;
        // Repair runs even on a skip, because breakIt may already have changed something, as the
        // read-only case sets the bits before probing.
        if (!c.breakIt()) {
            c.repair();
            std::printf("skipped \"%s\": permission bits do not bind this user\n", c.situation);
            continue;
        }
        form->SaveToolButtonClick();
        // Repairing right after the save, before any ASSERT can end the test, leaves the folder
        // writable and the settings clean whatever fails below.
        c.repair();

        const TMessageBoxRequest box = OneBox();
        EXPECT_EQ(box.icon, QMessageBox::Critical);
        EXPECT_TRUE(box.text.startsWith(SaveFailed)) << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(QString::fromUtf8(c.reason))) << box.text.toStdString();
        // Only the record carrying the reason has the prefix followed by ": ", and exactly one
        // such record is allowed per failed save.
        const QStringList records = log.Lines().filter(SaveFailed + QStringLiteral(": "));
        ASSERT_EQ(records.size(), 1);
        EXPECT_TRUE(records.first().contains(QString::fromUtf8(c.reason)));
        // A failed save must change neither the task list, the rows, the unsaved-changes flag nor
        // either file.
        EXPECT_EQ(Names(), names);
        EXPECT_EQ(form->TasksListView()->topLevelItemCount(), names.size());
        EXPECT_TRUE(form->HasUnsavedChanges());
        EXPECT_EQ(Contents(ConfigFile()), file);
        EXPECT_EQ(Contents(BackupFile()), backup);
    }

    // Repaired, the same list is saved.
    form->SaveToolButtonClick();
    // With every case repaired the same list saves without a box, and the backup now holds the
    // file as it was before this save.
    EXPECT_TRUE(TMessageBoxes::TakeUnattendedRequests().isEmpty());
    EXPECT_FALSE(form->HasUnsavedChanges());
    EXPECT_EQ(Contents(BackupFile()), file);
}

TEST_F(MainFormTest, ASaveIntoAFolderThatIsAFileIsToldAndChangesNothing)
{
    // A program folder of its own, holding a copy of the fixture's configuration, so the test
    // folder itself can stay in place.
    const QString program = folder.filePath(QStringLiteral("program"));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("program")));
    ASSERT_TRUE(QFile::copy(folder.filePath(QStringLiteral("taskvane.cr")),
                            QDir(program).filePath(QStringLiteral("taskvane.cr"))));
    auto form = Open(program);
    AnswerPassword(QStringLiteral("пароль"));
    form->UnlockToolButtonClick();
    form->StopToolButtonClick();
    // Unlocking and stopping make New available; it empties the list, leaving a change to save.
    form->NewToolButtonClick();
    // The program folder is moved away and a file takes its place.
    ASSERT_TRUE(QDir(folder.path()).rename(QStringLiteral("program"), QStringLiteral("moved")));
    Store(program, "not a folder");
    LogCapture log;

    form->SaveToolButtonClick();

    const QList<TMessageBoxRequest> boxes = TMessageBoxes::TakeUnattendedRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().text.startsWith(SaveFailed));
    // The message must name the program path, so the user can see where saving failed.
    EXPECT_TRUE(boxes.first().text.contains(program)) << boxes.first().text.toStdString();
    EXPECT_EQ(log.Lines().filter(SaveFailed).size(), 1);
    // Neither the file standing in the folder's place nor the moved configuration may be touched.
    EXPECT_EQ(Contents(program), "not a folder");
    EXPECT_EQ(Contents(folder.filePath(QStringLiteral("moved/taskvane.cr"))),
              Contents(folder.filePath(QStringLiteral("taskvane.cr"))));
    EXPECT_TRUE(form->HasUnsavedChanges()) << "the emptied list was not saved";
}

TEST_F(MainFormTest, AConfigurationThatCannotBeReadIsToldAndReplacedOnlyWhenTheUserSaysSo)
{
    const QString config = folder.filePath(QStringLiteral("taskvane.cr"));
    const QByteArray written = Contents(config);
    CipherKey otherKey = DefaultCipherKey();
    // Flipping the lowest bit of the first key byte gives a key that differs from the default in
    // one bit.
    otherKey[0] ^= 1;
    const struct {
        const char* situation;
        std::function<bool()> make; // false: the situation cannot be made here
        bool replaceable;           // the user may replace it, and a backup keeps it
    } cases[] = {
        {"written with another key",
         [&] {
             // A well-formed document encrypted with the other key, so only the key keeps it from
             // being read.
             SaveCryptedXml("<?xml version=\"1.0\"?><root/>", config, otherKey);
             return true;
         },
         true},
        {"damaged",
         [&] {
             QByteArray damaged = written;
             // Flips bit 0x20 of the middle byte, e.g. byte 50 of a 100-byte file, damaging the
             // ciphertext without changing its length.
             damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x20);
             Store(config, damaged);
             return true;
         },
         true},
        {"unreadable",
         [&] {
             // Clears every permission bit; false when the file still opens, which means this user
             // ignores the bits.
             QFile::setPermissions(config, QFileDevice::Permissions());
             return !QFile(config).open(QIODevice::ReadOnly);
         },
         false},
        {"read with a key setting that cannot be used",
         [&] {
             // The file is intact and only the key setting is unusable, so replacing the file is
             // not offered as a remedy in this test.
             settings.WriteString(CipherKeySettingsKey, CipherKeyValueName, QStringLiteral("0"));
             return true;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        // Each case starts from the fixture's bytes, owner read-write, no backup and no key
        // setting, undoing whatever the previous case left.
        Store(config, written);
        QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(ConfigurationBackupName(config));
        settings.DeleteValue(CipherKeySettingsKey, CipherKeyValueName);
        if (!c.make()) {
            std::printf("skipped \"%s\": permission bits do not bind this user\n", c.situation);
            continue;
        }
        // What the file holds, read past its permissions.
        const QFileDevice::Permissions permissions = QFile::permissions(config);
        QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QByteArray before = Contents(config);
        QFile::setPermissions(config, permissions);

        auto form = Open();
        // An unreadable configuration opens as an empty list, with the reason in the status bar.
        EXPECT_EQ(form->TasksListView()->topLevelItemCount(), 0);
        EXPECT_TRUE(StatusText(*form).startsWith(QStringLiteral("Файл конфигурации не прочитан: ")))
            << StatusText(*form).toStdString();
        // The warning waits until the window is shown, and hiding and showing again must not
        // repeat it.
        EXPECT_TRUE(TMessageBoxes::TakeUnattendedRequests().isEmpty()) << "told once it is shown";
        form->show();
        QCoreApplication::processEvents();
        QList<TMessageBoxRequest> boxes = TMessageBoxes::TakeUnattendedRequests();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes.first().icon, QMessageBox::Warning);
        EXPECT_TRUE(boxes.first().text.startsWith(QStringLiteral("Файл конфигурации не прочитан")));
        form->hide();
        form->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(TMessageBoxes::TakeUnattendedRequests().isEmpty()) << "told only once";

        AnswerPassword(QStringLiteral("пароль"));
        form->UnlockToolButtonClick();
        form->StopToolButtonClick();
        // Answering No to the replace question must keep the file byte for byte and make no
        // backup.
        TMessageBoxes::SetNextAnswer(QMessageBox::No);
        form->SaveToolButtonClick();
        boxes = TMessageBoxes::TakeUnattendedRequests();
        ASSERT_EQ(boxes.size(), 1);
        // Only Yes and No are offered, with No the default, so Enter does not overwrite the file.
        EXPECT_EQ(boxes.first().buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(boxes.first().defaultButton, QMessageBox::No);
        EXPECT_TRUE(boxes.first().text.contains(config));
        // Read access is restored first, or the unreadable case could not compare the bytes.
        QFile::setPermissions(config, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(Contents(config), before) << "No keeps the file byte for byte";
        EXPECT_FALSE(QFile::exists(ConfigurationBackupName(config)));
        // The last two cases are not tested further with Yes.
        if (!c.replaceable)
            continue;

        // Yes replaces the file: the unreadable bytes go to the backup and the configuration gets
        // new contents.
        TMessageBoxes::SetNextAnswer(QMessageBox::Yes);
        form->SaveToolButtonClick();
        EXPECT_EQ(TMessageBoxes::TakeUnattendedRequests().size(), 1);
        EXPECT_EQ(Contents(ConfigurationBackupName(config)), before);
        EXPECT_NE(Contents(config), before);
        // A second save asks nothing, which shows that the file just written is one the program
        // reads.
        form->SaveToolButtonClick();
        EXPECT_TRUE(TMessageBoxes::TakeUnattendedRequests().isEmpty())
            << "the file replaced is one Taskvane can read";
    }
}

TEST_F(MainFormFailures, EndingWithUnsavedChangesAsksToSaveThemFirst)
{
    const QByteArray before = Contents(ConfigFile());
    const struct {
        QMessageBox::StandardButton answer;
        bool ends;
        bool saves;
    } cases[] = {
        {QMessageBox::Cancel, false, false},
        {QMessageBox::No, true, false},
        {QMessageBox::Yes, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // The previous window goes first, then the file is restored before SetUp, so each answer
        // starts over the fixture's three tasks with a fresh window.
        form.reset();
        Store(ConfigFile(), before);
        SetUp(); // a fresh window over the file as the fixture wrote it
        Select(0);
        // Copy leaves unsaved changes; planning is started and the form locked so the checks can
        // see whether the close ended them.
        form->CopyToolButtonClick();
        form->StartToolButtonClick();
        form->LockToolButtonClick();
        // The password handler is queued before the close, so any password dialog the close opens
        // is answered before the save question takes c.answer.
        AnswerPassword(QStringLiteral("пароль"));
        TMessageBoxes::SetNextAnswer(c.answer);
        form->CloseWindowMenuItemClick();

        const QList<TMessageBoxRequest> boxes = TMessageBoxes::TakeUnattendedRequests();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(
            boxes.first().text,
            QStringLiteral("Изменения списка задач не сохранены. Сохранить их перед выходом?"));
        EXPECT_EQ(boxes.first().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Cancel keeps planning and the lock; No and Yes both end them, and only Yes changes the
        // file.
        EXPECT_EQ(form->PlanningActive(), !c.ends) << "an end stops planning";
        EXPECT_EQ(form->EditLocked(), !c.ends) << "a cancelled end leaves the lock as it was";
        EXPECT_EQ(Contents(ConfigFile()) != before, c.saves);
    }
}

TEST_F(MainFormFailures, EndingWithoutChangesOrAtTheSessionsEndAsksNothing)
{
    // Planning runs with nothing changed, so closing stops it without any question.
    form->StartToolButtonClick();
    AnswerPassword(QStringLiteral("пароль"));
    form->CloseWindowMenuItemClick();
    EXPECT_FALSE(form->PlanningActive());
    EXPECT_TRUE(TMessageBoxes::TakeUnattendedRequests().isEmpty());

    form.reset();
    SetUp();
    // New leaves unsaved changes, yet the session-end query before the close means no question is
    // asked.
    form->NewToolButtonClick();
    form->StartToolButtonClick();
    form->WMQueryEndSession();
    form->close();
    EXPECT_FALSE(form->PlanningActive());
    EXPECT_TRUE(TMessageBoxes::TakeUnattendedRequests().isEmpty());
}

TEST_F(MainFormFailures, AnEditOvertakenByAnOpcClientIsKeptAndOfferedAgain)
{
    Select(0);
    // The editor's OK is pressed only after an OPC client connects, so the edit arrives too late
    // to be applied.
    SetNextModalHandler([this](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("TaskNameEdit"))->setText(QStringLiteral("X"));
        form->SetOpcClientConnected(true); // an OPC client connects meanwhile
        dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    form->EditToolButtonClick();
    // The task, its row and the change counter stay as before, and one warning names the task
    // whose edit was not applied.
    EXPECT_EQ(TasksList->Items(0)->Name(), QStringLiteral("Первая"));
    EXPECT_EQ(RowText(0, 0), QStringLiteral("Первая"));
    EXPECT_EQ(namespaceChanges, 0);
    const TMessageBoxRequest box = OneBox();
    EXPECT_EQ(box.icon, QMessageBox::Warning);
    EXPECT_TRUE(box.text.startsWith(QStringLiteral("Изменения задачи \"Первая\" не применены")))
        << box.text.toStdString();

    // Once the client is gone and planning is stopped, the kept edit is offered again: the
    // reopened editor must show X.
    form->SetOpcClientConnected(false);
    AnswerPassword(QStringLiteral("пароль"));
    form->UnlockToolButtonClick();
    // processEvents lets queued work run before the next handler is set, so the first handler is
    // not reused.
    QCoreApplication::processEvents();
    QString reopenedWith;
    SetNextModalHandler([&reopenedWith](QDialog& dialog) {
        reopenedWith = dialog.findChild<QLineEdit*>(QStringLiteral("TaskNameEdit"))->text();
        dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    form->StopToolButtonClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(reopenedWith, QStringLiteral("X"));
    EXPECT_EQ(TasksList->Items(0)->Name(), QStringLiteral("X"));
    EXPECT_EQ(RowText(0, 0), QStringLiteral("X"));
    // Applying the reopened edit renames the task and row and counts one change of the set of
    // tasks.
    EXPECT_EQ(namespaceChanges, 1);
}

TEST_F(MainFormFailures, ADeleteOvertakenByAnOpcClientIsToldAndNotDone)
{
    Select(1);
    // The answer callback connects a client while the confirmation is open, then says Yes.
    TMessageBoxes::SetNextAnswerBy([this] {
        form->SetOpcClientConnected(true);
        return QMessageBox::Yes;
    });
    form->DeleteToolButtonClick();
    EXPECT_EQ(Names().size(), 3);
    EXPECT_EQ(form->TasksListView()->topLevelItemCount(), 3);
    EXPECT_EQ(namespaceChanges, 0);
    const QList<TMessageBoxRequest> boxes = TMessageBoxes::TakeUnattendedRequests();
    // Two boxes: the confirmation, then the report that the second task was not deleted.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1].text, QStringLiteral("Задача \"Вторая\" не удалена: пока вопрос был открыт, "
                                            "OPC клиент запустил планирование."));
}

TEST_F(MainFormTest, PlanningThatCannotGoOnStopsWhereTheUserSeesIt)
{
    LogCapture log;
    // The clock throws an int, not a std::exception, so the log names an unknown exception.
    const FailingClock clock([] { throw 42; });
    auto form = Open(folder.path(), clock);
    QTreeWidget* list = form->TasksListView();
    list->setCurrentItem(list->topLevelItem(0));
    form->RunReportMenuItemClick();
    // Eventually polls every 10 ms for up to 15 s while events are processed, and fails the test
    // if planning is still active.
    ASSERT_TRUE(Eventually([&] { return !form->PlanningActive(); }));

    const QString stopped = QStringLiteral(
        "Поток исполнения задач остановлен из-за ошибки, планирование выключено. Подробности в "
        "журнале.");
    EXPECT_EQ(StatusText(*form), stopped);
    const QList<TMessageBoxRequest> boxes = TMessageBoxes::TakeUnattendedRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first().icon, QMessageBox::Critical);
    EXPECT_EQ(boxes.first().text, stopped);
    // After the stop, these three commands must be disabled.
    for (const char* command : {"StopToolButton", "RunToolButton", "LockToolButton"})
        EXPECT_FALSE(Enabled(*form, command)) << command;
    // The task whose run was cut short must not be left marked busy.
    EXPECT_FALSE(TasksList->Items(0)->busy);
    // The log is checked after the window and its planner are destroyed.
    form.reset();
    EXPECT_TRUE(
        log.Lines().contains(QStringLiteral("Исключение в потоке исполнения: unknown exception")));
}

TEST_F(MainFormTest, AClickBesideTheRowsEmptiesTheStatusBar)
{
    auto form = Open();
    form->show();
    QTreeWidget* list = form->TasksListView();
    // A click on the centre of row 1 shows that task's template path in the status bar.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(1)).center());
    EXPECT_EQ(StatusText(*form), TasksList->Items(1)->path);

    // A click near the bottom edge of the viewport, beside the rows, empties the status bar and
    // clears the selection.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      QPoint(10, list->viewport()->height() - 5));
    EXPECT_TRUE(StatusText(*form).isEmpty());
    EXPECT_TRUE(list->selectedItems().isEmpty());
}

} // namespace
