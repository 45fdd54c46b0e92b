// The editor's guard of its input: warnings to confirm, Enter that walks the
// fields, and the question before changed fields are thrown away.

#include "TaskEditFormFixture.h"
#include "TaskMailDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSpinBox>
#include <QTimer>

namespace {

class TaskEditGuardTest : public TaskEditFormTest {
protected:
    bool IsMarked(const char* name)
    {
        return Edit(name)->palette().color(QPalette::Base) == Qt::red;
    }
};

TEST_F(TaskEditGuardTest, AWarningIsAskedAndOnlyYesTakesTheInput)
{
    form.Task->interval = IntervalOnce; // in 2014 by default
    ShowWithTemplate();
    TMessageBoxes::SetNextAnswer(QMessageBox::No);
    Click("Button1");
    EXPECT_TRUE(form.isVisible());
    QList<TMessageBoxRequest> boxes = TMessageBoxes::TakeUnattendedRequests();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Момент однократного запуска 01.01.2014 уже прошёл: "
                                            "задача не запустится.\nСохранить задачу всё равно?"));
    EXPECT_EQ(boxes[0].defaultButton, QMessageBox::No);
    EXPECT_TRUE(IsMarked("YearBox"));
    EXPECT_FALSE(Edit("YearBox")->toolTip().isEmpty());

    TMessageBoxes::SetNextAnswer(QMessageBox::Yes);
    Click("Button1");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Task->year, 2014);
}

TEST_F(TaskEditGuardTest, EnterWalksTheTextFieldsAndPressesOkFromTheLastOne)
{
    ShowWithTemplate();
    QLineEdit* name = Edit("TaskNameEdit");
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(form.isVisible()) << "Enter in the name does not close the editor";
    EXPECT_NE(form.focusWidget(), name) << "it goes on to the next field";

    // The last field before the buttons: the export path, when export is on.
    Click("ExportCheckBox");
    QLineEdit* last = Edit("ExportPathEdit");
    last->setFocus();
    QTest::keyClick(last, Qt::Key_Return);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(TaskEditGuardTest, EscapeCancelAndTheCloseBoxAskOnlyAfterAChange)
{
    const struct {
        const char* what;
        std::function<void(TTaskEditForm&)> leave;
    } ways[] = {
        {"Escape",
         [](TTaskEditForm& dialog) {
             QTest::keyClick(&dialog, Qt::Key_Escape);
         }},
        {"Cancel",
         [](TTaskEditForm& dialog) {
             Find<QPushButton>(dialog, "CancelButton")->click();
         }},
        {"the close box",
         [](TTaskEditForm& dialog) {
             dialog.close();
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        {
            TTaskEditForm dialog;
            dialog.show();
            way.leave(dialog);
            EXPECT_FALSE(dialog.isVisible()) << "nothing changed: closed at once";
            EXPECT_TRUE(TMessageBoxes::TakeUnattendedRequests().isEmpty());
        }
        for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
            TTaskEditForm dialog;
            dialog.show();
            Find<QLineEdit>(dialog, "TaskNameEdit")->setText(QStringLiteral("Изменена"));
            TMessageBoxes::SetNextAnswer(answer);
            way.leave(dialog);
            const QList<TMessageBoxRequest> boxes = TMessageBoxes::TakeUnattendedRequests();
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text,
                      QStringLiteral("Изменения задачи не сохранены. Закрыть редактор без них?"));
            EXPECT_EQ(dialog.isVisible(), answer == QMessageBox::No);
        }
    }
    const struct {
        const char* field;
        std::function<void(TTaskEditForm&)> change;
    } changes[] = {
        {"ValueListEditor",
         [](TTaskEditForm& dialog) {
             Find<TValueListEditor>(dialog, "ValueListEditor")
                 ->SetRows({QStringLiteral("Line")}, {QStringLiteral("3")});
         }},
        {"CatchUpBox",
         [](TTaskEditForm& dialog) {
             QCheckBox* box = Find<QCheckBox>(dialog, "CatchUpBox");
             box->setChecked(!box->isChecked());
         }},
        {"IntervalTypeBox",
         [](TTaskEditForm& dialog) {
             Find<QComboBox>(dialog, "IntervalTypeBox")->setCurrentIndex(2);
         }},
        {"KeepFilesBox",
         [](TTaskEditForm& dialog) {
             Find<QSpinBox>(dialog, "KeepFilesBox")->setValue(31);
         }},
        {"the mail dialog",
         [](TTaskEditForm& dialog) {
             QTimer::singleShot(0, [] {
                 auto* mail = qobject_cast<TTaskMailDialog*>(QApplication::activeModalWidget());
                 ASSERT_NE(mail, nullptr);
                 Find<QLineEdit>(*mail, "MailToEdit")->setText(QStringLiteral("a@plant.example"));
                 mail->accept();
             });
             Find<QPushButton>(dialog, "MailButton")->click();
             ASSERT_EQ(dialog.Task->mail.recipients, QStringLiteral("a@plant.example"));
         }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.field);
        TTaskEditForm dialog;
        dialog.show();
        change.change(dialog);
        TMessageBoxes::SetNextAnswer(QMessageBox::No);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible()) << "every kind of field counts as a change";
        TMessageBoxes::TakeUnattendedRequests();
    }
}

TEST_F(TaskEditGuardTest, TheTemplateDialogOpensInTheTemplatesFolderElseInReports)
{
    const QByteArray savedHome = qgetenv("TASKVANE_HOME");
    qputenv("TASKVANE_HOME", folder.filePath(QStringLiteral("program")).toLocal8Bit());
    ShowWithTemplate();
    Click("Button3");
    Edit("ReportPathEdit")->clear();
    Click("Button3");
    Edit("ReportPathEdit")->setText(QStringLiteral("/no/such/folder/a.fr3"));
    Click("Button3");
    const QList<TFileDialogRequest> dialogs = TFileDialogs::TakeUnattendedRequests();
    qputenv("TASKVANE_HOME", savedHome);
    const QString reports = folder.filePath(QStringLiteral("program/reports"));
    ASSERT_EQ(dialogs.size(), 3);
    EXPECT_EQ(dialogs[0].directory, folder.path());
    EXPECT_EQ(dialogs[1].directory, reports);
    EXPECT_EQ(dialogs[2].directory, reports);
    EXPECT_TRUE(QFileInfo(reports).isDir()) << "made when missing";
}

} // namespace
