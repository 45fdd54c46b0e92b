#include "TaskEditFormFixture.h"

#include <functional>

namespace {

const QColor PureRed(255, 0, 0);

class TaskEditValidationTest : public TaskEditFormTest {
protected:
    // Clicks OK and expects it refused with exactly this message in an error box.
    void ExpectRefused(const QString& message)
    {
        Click("Button1");
        EXPECT_TRUE(form.isVisible());
        EXPECT_NE(form.result(), QDialog::Accepted);
        const QList<TMessageBoxRequest> boxes = TMessageBoxes::TakeUnattendedRequests();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].text, message);
        EXPECT_EQ(boxes[0].title, QStringLiteral("Задача"));
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok);
        EXPECT_EQ(boxes[0].owner, &form);
    }

    bool IsMarked(const char* name)
    {
        return Edit(name)->palette().color(QPalette::Base) == PureRed;
    }
};

TEST_F(TaskEditValidationTest, NumbersThatAreNotPositiveAreRefusedAndMarked)
{
    const QString period = QStringLiteral("Период должен быть целым положительным числом!");
    const QString wait = QStringLiteral("Время ожидания должно быть целым положительным числом!");
    const QString year = QStringLiteral("Год должен быть целым числом от 1 до 65535!");
    const struct {
        const char* edit;
        const char* text;
        QString message;
    } cases[] = {
        {"PeriodEdit", "0", period},
        {"PeriodEdit", "-5", period},
        {"PeriodEdit", "", QStringLiteral("'' is not a valid integer value")},
        {"PeriodEdit", "abc", QStringLiteral("'abc' is not a valid integer value")},
        {"PeriodEdit", "99999999999", QStringLiteral("'99999999999' is not a valid integer value")},
        {"YearBox", "0", year},
        {"YearBox", "65536", year},
        {"YearBox", "20x4", QStringLiteral("'20x4' is not a valid integer value")},
        {"ReportTimeEdit", "-1", wait},
        {"ReportTimeEdit", "1.5", QStringLiteral("'1.5' is not a valid integer value")},
    };
    ShowWithTemplate();
    Click("ExportCheckBox");
    Edit("ExportPathEdit")->setFocus();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " = '" + c.text + "'");
        QLineEdit* edit = Edit(c.edit);
        const QString before = edit->text();
        Type(edit, QString::fromUtf8(c.text));
        EXPECT_FALSE(IsMarked(c.edit));
        ExpectRefused(c.message);
        EXPECT_TRUE(IsMarked(c.edit));
        // The hourly interval with period 1 leaves the year disabled: no focus for it.
        if (edit->isEnabled())
            EXPECT_EQ(form.focusWidget(), edit);
        else
            EXPECT_NE(form.focusWidget(), edit);
        Type(edit, before);
        EXPECT_FALSE(IsMarked(c.edit)) << "a changed text clears the mark";
    }
    Click("Button1");
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(TaskEditValidationTest, DisabledPeriodOfAOneTimeTaskIsStillValidated)
{
    form.Task->period = 0;
    form.Task->interval = IntervalOnce;
    ShowWithTemplate();
    ASSERT_FALSE(Edit("PeriodEdit")->isEnabled());
    ExpectRefused(QStringLiteral("Период должен быть целым положительным числом!"));
    EXPECT_TRUE(IsMarked("PeriodEdit"));
    EXPECT_EQ(form.focusWidget(), Find<QPushButton>(form, "Button1")) << "the focus stays";
}

TEST_F(TaskEditValidationTest, EmptyTemplatePathIsRefusedAndMarked)
{
    form.show();
    Type(Edit("PeriodEdit"), QStringLiteral("0"));
    ExpectRefused(QStringLiteral("Выберите шаблон отчета!"));
    EXPECT_TRUE(IsMarked("ReportPathEdit"));
    EXPECT_EQ(Edit("ReportPathEdit")->toolTip(), QStringLiteral("Выберите шаблон отчета!"));
    EXPECT_FALSE(IsMarked("PeriodEdit")) << "the checks stop at the first failure";
    Type(Edit("ReportPathEdit"), QStringLiteral(" "));
    EXPECT_FALSE(IsMarked("ReportPathEdit")) << "a changed text clears the mark";
    EXPECT_EQ(Edit("ReportPathEdit")->toolTip(), QString());
    ExpectRefused(QStringLiteral("Выберите шаблон отчета!"));
    Edit("ReportPathEdit")->setText(TemplateFile());
    ExpectRefused(QStringLiteral("Период должен быть целым положительным числом!"));
}

TEST_F(TaskEditValidationTest, FailedOkKeepsWhatWasWrittenBeforeTheFailingStep)
{
    ShowWithTemplate();
    Type(Edit("TaskNameEdit"), QStringLiteral("Переименована"));
    Type(Edit("ReportTimeEdit"), QStringLiteral("0"));
    ExpectRefused(QStringLiteral("Время ожидания должно быть целым положительным числом!"));
    EXPECT_EQ(form.Task->Name(), QStringLiteral("Переименована"));
    EXPECT_EQ(form.Task->waittime, 60);
    EXPECT_EQ(Edit("ReportTimeEdit")->text(), QStringLiteral("0")) << "the input stays";
}

TEST_F(TaskEditValidationTest, NamesAreUniqueWithLetterCaseCounting)
{
    auto* own = new TLaunchTask;
    own->SetName(QStringLiteral("Сводка"));
    TasksList->Add(own);
    auto* other = new TLaunchTask;
    other->SetName(QStringLiteral("Баланс"));
    TasksList->Add(other);

    const struct {
        QString typed;
        bool accepted;
    } cases[] = {
        {QStringLiteral("Сводка"), true},
        {QStringLiteral("Баланс"), false},
        {QStringLiteral("баланс"), true},
        {QStringLiteral(" Баланс"), true},
        {QString(), false},
        {QStringLiteral("Новая"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        TTaskEditForm dialog;
        dialog.Task->Assign(*own);
        dialog.Task->path = TemplateFile();
        dialog.show();
        Find<QLineEdit>(dialog, "TaskNameEdit")->setText(c.typed);
        QTest::mouseClick(Find<QPushButton>(dialog, "Button1"), Qt::LeftButton);
        const QList<TMessageBoxRequest> boxes = TMessageBoxes::TakeUnattendedRequests();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(boxes.isEmpty());
            EXPECT_EQ(dialog.Task->Name(), c.typed);
        } else {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0].text,
                      c.typed.isEmpty()
                          ? QStringLiteral("Введите название задачи.")
                          : QStringLiteral("Задача с именем \"%1\" уже существует!").arg(c.typed));
        }
    }
}

TEST_F(TaskEditValidationTest, RefusedOkThenCancelClosesOnceTheChangesAreGivenUp)
{
    ShowWithTemplate();
    Type(Edit("PeriodEdit"), QStringLiteral("0"));
    ExpectRefused(QStringLiteral("Период должен быть целым положительным числом!"));
    TMessageBoxes::SetNextAnswer(QMessageBox::Yes);
    Click("CancelButton");
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(TaskEditValidationTest, RefusedOkThenCloseBoxClosesOnceTheChangesAreGivenUp)
{
    ShowWithTemplate();
    Type(Edit("YearBox"), QStringLiteral("0"));
    ExpectRefused(QStringLiteral("Год должен быть целым числом от 1 до 65535!"));
    TMessageBoxes::SetNextAnswer(QMessageBox::Yes);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(TaskEditValidationTest, PrintingAndExportNeedNoPrinterOrPath)
{
    ShowWithTemplate();
    Click("PrintCheckBox");
    Box("PrintComboBox")->setEditText(QString());
    Click("ExportCheckBox");
    Click("Button1");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(form.Task->print);
    EXPECT_EQ(form.Task->printer, QString());
    EXPECT_TRUE(form.Task->export_);
    EXPECT_EQ(form.Task->exportpath, QString());
}

} // namespace
