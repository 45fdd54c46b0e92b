#include "TaskEditFormFixture.h"

#include <QSet>

namespace {

const char* const SwitchableControls[] = {
    "PeriodEdit",     "DayBox",         "MonthBox",       "YearBox",          "HourBox",
    "MinuteBox",      "SecondBox",      "ReportTimeEdit", "PrintCheckBox",    "PrintComboBox",
    "ExportCheckBox", "ExportComboBox", "ExportPathEdit", "ExportPathButton", "CatchUpBox",
};

QSet<QString> Names(std::initializer_list<const char*> names)
{
    QSet<QString> set;
    for (const char* name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

QSet<QString> EnabledControls(const TTaskEditForm& dialog)
{
    QSet<QString> enabled;
    for (const char* name : SwitchableControls) {
        if (Find<QWidget>(dialog, name)->isEnabled())
            enabled.insert(QString::fromLatin1(name));
    }
    return enabled;
}

using TaskEditFillTest = TaskEditFormTest;

TEST_F(TaskEditFillTest, ControlsShowTheTaskAndOkWritesItBackUnchanged)
{
    TLaunchTask& task = *form.Task;
    task.SetName(QStringLiteral("  Сводка за смену "));
    const QString templatePath = TemplateFile();
    const QString exportPath = folder.filePath(QStringLiteral("out/shift.html"));
    task.path = templatePath;
    task.interval = IntervalMonthly;
    task.period = 4;
    task.day = 15;
    task.month = 7;
    task.year = 2031;
    task.hour = 13;
    task.minute = 45;
    task.second = 59;
    task.waittime = 120;
    task.print = true;
    task.printer = QStringLiteral("A printer nobody installed");
    task.export_ = true;
    task.exporttype = ExportHtml;
    task.exportpath = exportPath;
    task.showreport = true;
    task.AddParam(QStringLiteral("Line"), QStringLiteral("3"));
    task.AddParam(QStringLiteral("Shift"), QStringLiteral("night"));
    form.show();

    EXPECT_EQ(Edit("TaskNameEdit")->text(), QStringLiteral("  Сводка за смену "));
    EXPECT_EQ(Edit("ReportPathEdit")->text(), templatePath);
    EXPECT_EQ(Box("IntervalTypeBox")->currentText(), QStringLiteral("Месяц"));
    EXPECT_EQ(Edit("PeriodEdit")->text(), QStringLiteral("4"));
    EXPECT_EQ(Box("DayBox")->currentText(), QStringLiteral("15"));
    EXPECT_EQ(Box("MonthBox")->currentText(), QStringLiteral("Июль"));
    EXPECT_EQ(Edit("YearBox")->text(), QStringLiteral("2031"));
    EXPECT_EQ(Box("HourBox")->currentText(), QStringLiteral("13"));
    EXPECT_EQ(Box("MinuteBox")->currentText(), QStringLiteral("45"));
    EXPECT_EQ(Box("SecondBox")->currentText(), QStringLiteral("59"));
    EXPECT_EQ(Edit("ReportTimeEdit")->text(), QStringLiteral("120"));
    EXPECT_TRUE(Check("PrintCheckBox")->isChecked());
    EXPECT_EQ(Box("PrintComboBox")->currentText(), QStringLiteral("A printer nobody installed"));
    EXPECT_TRUE(Check("ExportCheckBox")->isChecked());
    EXPECT_EQ(Box("ExportComboBox")->currentText(), QStringLiteral("HTML"));
    EXPECT_EQ(Edit("ExportPathEdit")->text(), exportPath);
    EXPECT_TRUE(Check("ShowResultsBox")->isChecked());
    ASSERT_EQ(Grid()->rowCount(), 2);
    EXPECT_EQ(Grid()->Key(1), QStringLiteral("Shift"));
    EXPECT_EQ(Grid()->Value(1), QStringLiteral("night"));

    Click("Button1");

    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(task.Name(), QStringLiteral("  Сводка за смену "));
    EXPECT_EQ(task.path, templatePath);
    EXPECT_EQ(task.interval, IntervalMonthly);
    EXPECT_EQ(task.period, 4);
    EXPECT_EQ(task.day, 15);
    EXPECT_EQ(task.month, 7);
    EXPECT_EQ(task.year, 2031);
    EXPECT_EQ(task.hour, 13);
    EXPECT_EQ(task.minute, 45);
    EXPECT_EQ(task.second, 59);
    EXPECT_EQ(task.waittime, 120);
    EXPECT_TRUE(task.print);
    EXPECT_EQ(task.printer, QStringLiteral("A printer nobody installed"));
    EXPECT_TRUE(task.export_);
    EXPECT_EQ(task.exporttype, ExportHtml);
    EXPECT_EQ(task.exportpath, exportPath);
    EXPECT_EQ(task.ParamKeys, QStringList({QStringLiteral("Line"), QStringLiteral("Shift")}));
    EXPECT_EQ(task.ParamValues, QStringList({QStringLiteral("3"), QStringLiteral("night")}));
    EXPECT_TRUE(TMessageBoxes::TakeUnattendedRequests().isEmpty());
}

TEST_F(TaskEditFillTest, NewTaskShowsItsDefaultsWithTheNextFreeName)
{
    TasksList->Add(new TLaunchTask);
    TTaskEditForm second;
    second.show();
    EXPECT_EQ(Find<QLineEdit>(second, "TaskNameEdit")->text(), QStringLiteral("Задача 2"));
    EXPECT_EQ(Find<QComboBox>(second, "IntervalTypeBox")->currentText(), QStringLiteral("Час"));
    EXPECT_EQ(Find<QLineEdit>(second, "PeriodEdit")->text(), QStringLiteral("1"));
    EXPECT_EQ(Find<QLineEdit>(second, "ReportTimeEdit")->text(), QStringLiteral("60"));
    EXPECT_EQ(Find<TValueListEditor>(second, "ValueListEditor")->rowCount(), 1);
}

TEST_F(TaskEditFillTest, OkWritesWhatTheUserChanged)
{
    ShowWithTemplate();
    Type(Edit("TaskNameEdit"), QStringLiteral("Ночной отчет"));
    QTest::keyClick(Box("IntervalTypeBox"), Qt::Key_End);
    Box("DayBox")->setCurrentIndex(30);
    Box("MonthBox")->setCurrentIndex(11);
    Type(Edit("YearBox"), QStringLiteral("2040"));
    Box("HourBox")->setCurrentIndex(23);
    Type(Edit("ReportTimeEdit"), QStringLiteral("5"));
    Click("ExportCheckBox");
    Box("ExportComboBox")->setCurrentIndex(ExportXls);

    Click("Button1");

    const TLaunchTask& task = *form.Task;
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(task.Name(), QStringLiteral("Ночной отчет"));
    EXPECT_EQ(task.interval, IntervalOnce);
    EXPECT_EQ(task.day, 31);
    EXPECT_EQ(task.month, 12);
    EXPECT_EQ(task.year, 2040);
    EXPECT_EQ(task.hour, 23);
    EXPECT_EQ(task.waittime, 5);
    EXPECT_TRUE(task.export_);
    EXPECT_EQ(task.exporttype, ExportXls);
}

TEST_F(TaskEditFillTest, ShowResultsIsWrittenAtEveryClick)
{
    form.show();
    Click("ShowResultsBox");
    EXPECT_TRUE(form.Task->showreport);
    Click("ShowResultsBox");
    EXPECT_FALSE(form.Task->showreport);
}

TEST_F(TaskEditFillTest, CatchUpShowsTheTaskAndIsWrittenAtEveryClick)
{
    form.Task->catchup = true;
    form.show();
    EXPECT_TRUE(Check("CatchUpBox")->isChecked());
    EXPECT_FALSE(Check("CatchUpBox")->text().isEmpty());
    Click("CatchUpBox");
    EXPECT_FALSE(form.Task->catchup);
    Click("CatchUpBox");
    EXPECT_TRUE(form.Task->catchup);
}

TEST_F(TaskEditFillTest, EnablesOnlyTheScheduleFieldsTheIntervalUses)
{
    const QSet<QString> runControls =
        Names({"ReportTimeEdit", "PrintCheckBox", "ExportCheckBox", "CatchUpBox"});
    const struct {
        TaskInterval interval;
        int period;
        QSet<QString> alsoEnabled;
    } cases[] = {
        {IntervalHourly, 1, Names({"PeriodEdit", "MinuteBox", "SecondBox"})},
        {IntervalHourly, 2, Names({"PeriodEdit", "MinuteBox", "SecondBox", "HourBox"})},
        {IntervalDaily, 1, Names({"PeriodEdit", "HourBox", "MinuteBox", "SecondBox"})},
        {IntervalDaily, 3, Names({"PeriodEdit", "HourBox", "MinuteBox", "SecondBox", "DayBox"})},
        {IntervalMonthly, 1, Names({"PeriodEdit", "DayBox", "HourBox", "MinuteBox", "SecondBox"})},
        {IntervalMonthly, 2,
         Names({"PeriodEdit", "DayBox", "HourBox", "MinuteBox", "SecondBox", "MonthBox"})},
        {IntervalYearly, 1,
         Names({"PeriodEdit", "DayBox", "MonthBox", "HourBox", "MinuteBox", "SecondBox"})},
        {IntervalYearly, 2,
         Names(
             {"PeriodEdit", "DayBox", "MonthBox", "HourBox", "MinuteBox", "SecondBox", "YearBox"})},
        {IntervalOnce, 1,
         Names({"DayBox", "MonthBox", "YearBox", "HourBox", "MinuteBox", "SecondBox"})},
        {IntervalOnce, 5,
         Names({"DayBox", "MonthBox", "YearBox", "HourBox", "MinuteBox", "SecondBox"})},
    };
    for (const auto& c : cases) {
        TTaskEditForm dialog;
        dialog.Task->interval = c.interval;
        dialog.Task->period = c.period;
        dialog.show();
        EXPECT_EQ(EnabledControls(dialog), c.alsoEnabled | runControls)
            << "interval " << int(c.interval) << ", period " << c.period;
    }
}

TEST_F(TaskEditFillTest, WithoutAnIntervalNothingOfTheRunIsEnabled)
{
    form.Task->interval = IntervalNone;
    form.Task->print = true;
    form.Task->export_ = true;
    form.show();
    EXPECT_EQ(Box("IntervalTypeBox")->currentIndex(), -1);
    EXPECT_TRUE(EnabledControls(form).isEmpty());
    EXPECT_TRUE(Edit("TaskNameEdit")->isEnabled());
    EXPECT_TRUE(Grid()->isEnabled());
}

TEST_F(TaskEditFillTest, PrintAndExportTicksEnableTheirSettings)
{
    form.show();
    EXPECT_FALSE(EnabledControls(form).contains(QStringLiteral("PrintComboBox")));
    Click("PrintCheckBox");
    EXPECT_TRUE(EnabledControls(form).contains(QStringLiteral("PrintComboBox")));
    Click("ExportCheckBox");
    EXPECT_TRUE(EnabledControls(form).contains(
        Names({"ExportComboBox", "ExportPathEdit", "ExportPathButton"})));
    Click("PrintCheckBox");
    EXPECT_FALSE(EnabledControls(form).contains(QStringLiteral("PrintComboBox")));
}

TEST_F(TaskEditFillTest, TypedPeriodChangesTheControlsOnlyWhenItIsAPositiveNumber)
{
    form.show();
    QComboBox* hourBox = Box("HourBox");
    const struct {
        const char* typed;
        bool hourEnabled;
    } steps[] = {
        {"2", true},  {"0", true},   {"", true},   {"abc", true},
        {"1", false}, {"-3", false}, {"12", true},
    };
    ASSERT_FALSE(hourBox->isEnabled());
    for (const auto& step : steps) {
        Type(Edit("PeriodEdit"), QString::fromLatin1(step.typed));
        EXPECT_EQ(hourBox->isEnabled(), step.hourEnabled) << "after typing '" << step.typed << "'";
    }
}

TEST_F(TaskEditFillTest, ChoosingAnIntervalUpdatesTheControls)
{
    form.show();
    QTest::keyClick(Box("IntervalTypeBox"), Qt::Key_End);
    EXPECT_FALSE(Edit("PeriodEdit")->isEnabled());
    EXPECT_TRUE(Edit("YearBox")->isEnabled());
    QTest::keyClick(Box("IntervalTypeBox"), Qt::Key_Home);
    EXPECT_TRUE(Edit("PeriodEdit")->isEnabled());
    EXPECT_FALSE(Edit("YearBox")->isEnabled());
}

TEST_F(TaskEditFillTest, CaptionsComeFromTheLanguageFile)
{
    const LanguageFile language({
        {QStringLiteral("qr0652"), QStringLiteral("Task"), QStringLiteral("Задача")},
        {QStringLiteral("qr0639"), QStringLiteral("Task name"), QStringLiteral("Название задачи")},
        {QStringLiteral("qr0160"), QStringLiteral("Hour"), QStringLiteral("Час")},
        {QStringLiteral("qr0486"), QStringLiteral("December"), QStringLiteral("Декабрь")},
        {QStringLiteral("qr0650"), QStringLiteral("Add parameter"),
         QStringLiteral("Добавить параметр")},
        {QStringLiteral("qr0656"), QStringLiteral("Value"), QStringLiteral("Значение")},
        {QStringLiteral("qr0120"), QStringLiteral("Cancel"), QStringLiteral("Отмена")},
    });
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Task"));
    EXPECT_EQ(Find<QLabel>(form, "TaskNameLabel")->text(), QStringLiteral("Task name"));
    EXPECT_EQ(Box("IntervalTypeBox")->itemText(0), QStringLiteral("Hour"));
    EXPECT_EQ(Box("IntervalTypeBox")->itemText(1), QStringLiteral("День"));
    EXPECT_EQ(Box("MonthBox")->itemText(11), QStringLiteral("December"));
    EXPECT_EQ(Find<QToolButton>(form, "Addbutton")->toolTip(), QStringLiteral("Add parameter"));
    EXPECT_EQ(Grid()->horizontalHeaderItem(1)->text(), QStringLiteral("Value"));
    EXPECT_EQ(Find<QPushButton>(form, "CancelButton")->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(Find<QPushButton>(form, "Button1")->text(), QStringLiteral("ОК"));
}

} // namespace
