// The task editor as the main window's Add and Edit open it.
#include "MainFormFixture.h"
#include "TagsList.h"
#include "TaskEditForm.h"
#include "ValueListEditor.h"

#include <QCheckBox>

namespace {

template <class Control> Control* Find(const QDialog& dialog, const char* name)
{
    auto* control = dialog.findChild<Control*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

TEST_F(MainFormEditing, TheEditorChangesTheTaskOnlyByOk)
{
    TLaunchTask* task = TasksList->Items(0);
    Select(0);
    SetNextModalHandler([](QDialog& dialog) {
        EXPECT_EQ(TaskEditForm, &dialog);
        EXPECT_TRUE(dialog.isVisible());
        Find<QLineEdit>(dialog, "TaskNameEdit")->setText(QStringLiteral("Баланс"));
        Find<QLineEdit>(dialog, "PeriodEdit")->setText(QStringLiteral("2"));
        Find<QPushButton>(dialog, "Button1")->click();
    });
    form->EditToolButtonClick();
    EXPECT_EQ(TaskEditForm, nullptr);
    EXPECT_EQ(TasksList->Items(0), task);
    EXPECT_EQ(task->Name(), QStringLiteral("Баланс"));
    EXPECT_EQ(task->period, 2);
    EXPECT_EQ(TasksList->FindByName(QStringLiteral("Баланс")), task);
}

TEST_F(MainFormEditing, CancelAfterARefusedOkLeavesTheTaskUnchanged)
{
    TLaunchTask* task = TasksList->Items(0);
    task->AddParam(QStringLiteral("Line"), QStringLiteral("3"));
    const QString name = task->Name();
    const int waittime = task->waittime;
    ASSERT_FALSE(task->showreport);
    TMessageBoxes::TakeUnattendedRequests();

    Select(0);
    SetNextModalHandler([](QDialog& dialog) {
        Find<QLineEdit>(dialog, "TaskNameEdit")->setText(QStringLiteral("Другая"));
        Find<QLineEdit>(dialog, "ReportTimeEdit")->setText(QStringLiteral("0"));
        Find<QCheckBox>(dialog, "ShowResultsBox")->click();
        Find<TValueListEditor>(dialog, "ValueListEditor")->SetRows({}, {});
        Find<QPushButton>(dialog, "Button1")->click();
        EXPECT_TRUE(dialog.isVisible()) << "the refused OK keeps the dialog open";
        TMessageBoxes::SetNextAnswer(QMessageBox::Yes); // give the changes up
        Find<QPushButton>(dialog, "CancelButton")->click();
        EXPECT_FALSE(dialog.isVisible());
    });
    form->EditToolButtonClick();
    EXPECT_EQ(TMessageBoxes::TakeUnattendedRequests().size(), 2);
    EXPECT_EQ(task->Name(), name);
    EXPECT_EQ(task->waittime, waittime);
    EXPECT_FALSE(task->showreport);
    EXPECT_EQ(task->ParamKeys, QStringList{QStringLiteral("Line")});
    EXPECT_EQ(RowText(0, 0), name);
    EXPECT_EQ(namespaceChanges, 0);
}

TEST_F(MainFormEditing, AnAddedTaskIsMadeOnlyByOk)
{
    const int tagsBefore = TagsList->Count();
    form->AddToolButtonClick(); // unanswered: rejected without a loop
    EXPECT_EQ(TasksList->Count(), 3);
    EXPECT_EQ(TagsList->Count(), tagsBefore) << "the editor's copy publishes no tags";

    QFile(folder.filePath(QStringLiteral("reports/b.fr3"))).open(QIODevice::WriteOnly);
    SetNextModalHandler([this](QDialog& dialog) {
        EXPECT_EQ(Find<QLineEdit>(dialog, "TaskNameEdit")->text(), QStringLiteral("Задача 1"));
        Find<QLineEdit>(dialog, "ReportPathEdit")
            ->setText(folder.filePath(QStringLiteral("reports/b.fr3")));
        Find<QPushButton>(dialog, "Button1")->click();
    });
    form->AddToolButtonClick();
    ASSERT_EQ(TasksList->Count(), 4);
    const TLaunchTask* task = TasksList->Items(3);
    EXPECT_EQ(task->Name(), QStringLiteral("Задача 1"));
    EXPECT_EQ(task->path, folder.filePath(QStringLiteral("reports/b.fr3")));
    EXPECT_NE(TagsList->FindByItemId(QStringLiteral("Задача 1.Path")), nullptr);
}

TEST_F(MainFormEditing, AnEditorLeftOpenIsRejected)
{
    Select(0);
    SetNextModalHandler([](QDialog&) {});
    form->EditToolButtonClick();
    EXPECT_EQ(TaskEditForm, nullptr);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Первая"), QStringLiteral("Вторая"),
                                    QStringLiteral("Третья")}));
    EXPECT_EQ(namespaceChanges, 0);
}

} // namespace
