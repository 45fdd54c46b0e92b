#include "ModalDialogs.h"
#include "TaskEditFormFixture.h"

#include <QLabel>

namespace {

class ModalFormsTest : public DialogTest {
protected:
    TaskGlobals globals;
};

TEST_F(ModalFormsTest, EditedTaskIsChangedOnlyByOk)
{
    auto* task = new TLaunchTask;
    task->SetName(QStringLiteral("Сводка"));
    task->path = QStringLiteral("/reports/a.fr3");
    TasksList->Add(task);

    SetNextModalHandler([](QDialog& dialog) {
        EXPECT_EQ(TaskEditForm, &dialog);
        EXPECT_TRUE(dialog.isVisible());
        Find<QLineEdit>(dialog, "TaskNameEdit")->setText(QStringLiteral("Баланс"));
        Find<QLineEdit>(dialog, "PeriodEdit")->setText(QStringLiteral("2"));
        Find<QPushButton>(dialog, "Button1")->click();
    });
    EXPECT_TRUE(EditTaskInEditor(nullptr, *task));
    EXPECT_EQ(TaskEditForm, nullptr);
    EXPECT_EQ(task->Name(), QStringLiteral("Баланс"));
    EXPECT_EQ(task->period, 2);
    EXPECT_EQ(TasksList->FindByName(QStringLiteral("Баланс")), task);
}

TEST_F(ModalFormsTest, CancelAfterARefusedOkLeavesTheTaskUnchanged)
{
    auto* task = new TLaunchTask;
    task->path = QStringLiteral("/reports/a.fr3");
    task->AddParam(QStringLiteral("Line"), QStringLiteral("3"));
    TasksList->Add(task);
    const QString name = task->Name();

    SetNextModalHandler([](QDialog& dialog) {
        Find<QLineEdit>(dialog, "TaskNameEdit")->setText(QStringLiteral("Другая"));
        Find<QLineEdit>(dialog, "ReportTimeEdit")->setText(QStringLiteral("0"));
        Find<QCheckBox>(dialog, "ShowResultsBox")->click();
        Find<TValueListEditor>(dialog, "ValueListEditor")->SetRows({}, {});
        Find<QPushButton>(dialog, "Button1")->click();
        EXPECT_TRUE(dialog.isVisible()) << "the refused OK keeps the dialog open";
        Find<QPushButton>(dialog, "CancelButton")->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_FALSE(EditTaskInEditor(nullptr, *task));
    EXPECT_EQ(TMessageBoxes::TakeUnattendedRequests().size(), 1);
    EXPECT_EQ(task->Name(), name);
    EXPECT_EQ(task->waittime, 60);
    EXPECT_FALSE(task->showreport);
    EXPECT_EQ(task->ParamKeys, QStringList{QStringLiteral("Line")});
}

TEST_F(ModalFormsTest, AddedTaskIsMadeOnlyByOk)
{
    EXPECT_EQ(AddTaskInEditor(nullptr), nullptr) << "unanswered: rejected without a loop";

    SetNextModalHandler([](QDialog& dialog) {
        EXPECT_EQ(Find<QLineEdit>(dialog, "TaskNameEdit")->text(), QStringLiteral("Задача 1"));
        Find<QLineEdit>(dialog, "ReportPathEdit")->setText(QStringLiteral("/reports/b.fr3"));
        Find<QPushButton>(dialog, "Button1")->click();
    });
    const std::unique_ptr<TLaunchTask> task = AddTaskInEditor(nullptr);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->Name(), QStringLiteral("Задача 1"));
    EXPECT_EQ(task->path, QStringLiteral("/reports/b.fr3"));
}

TEST_F(ModalFormsTest, DialogLeftOpenByTheHandlerIsRejected)
{
    SetNextModalHandler([](QDialog&) {});
    auto* task = new TLaunchTask;
    TasksList->Add(task);
    EXPECT_FALSE(EditTaskInEditor(nullptr, *task));
}

TEST_F(ModalFormsTest, MessageBoxAnswersServeTheBoxesInOrder)
{
    TMessageBoxes::SetNextAnswer(QMessageBox::Yes);
    TMessageBoxes::SetNextAnswer(QMessageBox::No);
    const TMessageBoxRequest question{nullptr, QMessageBox::Question, QStringLiteral("T"),
                                      QStringLiteral("?"), QMessageBox::Yes | QMessageBox::No};
    EXPECT_EQ(TMessageBoxes::Show(question), QMessageBox::Yes);
    EXPECT_EQ(TMessageBoxes::Show(question), QMessageBox::No);
    EXPECT_EQ(TMessageBoxes::Show(question), QMessageBox::NoButton) << "unattended, unanswered";
    EXPECT_EQ(TMessageBoxes::TakeUnattendedRequests().size(), 3);
    EXPECT_TRUE(TMessageBoxes::TakeUnattendedRequests().isEmpty());
}

TEST_F(ModalFormsTest, FileNamesServeTheDialogsInOrder)
{
    TFileDialogs::SetNextFileName(QStringLiteral("/a"));
    TFileDialogs::SetNextFileName(QString());
    EXPECT_EQ(TFileDialogs::GetFileName(nullptr, {}), QStringLiteral("/a"));
    EXPECT_EQ(TFileDialogs::GetFileName(nullptr, {}), QString());
    EXPECT_EQ(TFileDialogs::GetFileName(nullptr, {}), QString());
    EXPECT_EQ(TFileDialogs::TakeUnattendedRequests().size(), 3);
}

} // namespace
