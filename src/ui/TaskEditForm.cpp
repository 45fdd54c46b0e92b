/*
 * Builds and runs the task editor dialog. CreateControls places fixed-size widgets and
 * ConnectEvents wires them. FormShow copies Task into the widgets each time the program shows the
 * dialog. On OK, Button1Click checks the typed input, WriteTask copies the widgets back into Task,
 * and a second check asks about warnings. The AllowClose flag, read once by FormCloseQuery from
 * done, keeps the dialog open when any step fails. UpdateControls enables only the schedule fields
 * the chosen interval uses, and the run preview reads the unsaved schedule through
 * ReadScheduleFields.
 */
#include "TaskEditForm.h"

#include "DesignerLauncher.h"
#include "FormFrame.h"
#include "FormIcons.h"
#include "LaunchTasksList.h"
#include "MessageBoxes.h"
#include "RunPreviewPanel.h"
#include "TaskMailDialog.h"
#include "TfrxResources.h"
#include "ValueListEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <climits>
#include <stdexcept>

TTaskEditForm* TaskEditForm = nullptr;

namespace {

// A text looked up by key through Localize, with the Russian text passed along as its default.
struct LocalizedText {
    const char* key;
    QString defaultText;
};

// Interval choices in list order; IntervalFromIndex turns position p into enum value p + 1, so
// this order must match the enum from IntervalHourly to IntervalOnce.
const LocalizedText IntervalNames[] = {
    {"qr0160", QStringLiteral("Час")},    {"qr0161", QStringLiteral("День")},
    {"qr0162", QStringLiteral("Месяц")},  {"qr0653", QStringLiteral("Год")},
    {"qr0654", QStringLiteral("Разово")},
};

// Month choices in calendar order: ReadPosition adds 1 to the list position and FormShow subtracts
// 1 from the stored month, so position 0 is month 1.
const LocalizedText MonthNames[] = {
    {"qr0475", QStringLiteral("Январь")},   {"qr0476", QStringLiteral("Февраль")},
    {"qr0477", QStringLiteral("Март")},     {"qr0478", QStringLiteral("Апрель")},
    {"qr0479", QStringLiteral("Май")},      {"qr0480", QStringLiteral("Июнь")},
    {"qr0481", QStringLiteral("Июль")},     {"qr0482", QStringLiteral("Август")},
    {"qr0483", QStringLiteral("Сентябрь")}, {"qr0484", QStringLiteral("Октябрь")},
    {"qr0485", QStringLiteral("Ноябрь")},   {"qr0486", QStringLiteral("Декабрь")},
};

// The save dialog's filter and suffix for each export type, by its position.
const struct {
    // Must follow the order of ExportComboBox's items, PDF, XLS, HTML, since ExportPathButtonClick
    // indexes this table by the box's current position.
    const char* filter;
    const char* suffix;
} ExportFileTypes[] = {{"*.pdf", "pdf"}, {"*.xls", "xls"}, {"*.html", "html"}};

// The year is stored in 16 bits.
constexpr int MaximumYear = 65535;

QString Text(const LocalizedText& text)
{
    return Localize(QString::fromLatin1(text.key), text.defaultText);
}

QString Text(const char* key, const QString& defaultText)
{
    return Localize(QString::fromLatin1(key), defaultText);
}

// Replaces the box's items with the localized texts and selects the first, so a caller that wants
// another selection must set it afterwards.
template <std::size_t Count>
void SetLocalizedItems(QComboBox* box, const LocalizedText (&texts)[Count])
{
    box->clear();
    for (const LocalizedText& text : texts)
        box->addItem(Text(text));
    box->setCurrentIndex(0);
}

// Adds first through last inclusive; DayBox gets 1 to 31, so its position is the day minus 1,
// while the hour, minute and second boxes start at 0, so there position equals value.
void AddNumbers(QComboBox* box, int first, int last)
{
    for (int number = first; number <= last; ++number)
        box->addItem(QString::number(number));
}

// Positions 0 to 4 map to enum values 1 to 5, e.g. position 2 (month) gives 3; -1 for no
// selection, or any other position, gives IntervalNone.
TaskInterval IntervalFromIndex(int position)
{
    return position >= 0 && position <= 4 ? static_cast<TaskInterval>(position + 1) : IntervalNone;
}

// A list without a selection leaves the field as it was, so that a stored
// value outside the list survives OK.
template <class Field> void ReadPosition(const QComboBox* box, int offset, Field& field)
{
    // Example: DayBox position 4 with offset 1 stores day 5; HourBox position 4 with offset 0
    // stores hour 4.
    if (box->currentIndex() >= 0)
        field = static_cast<Field>(box->currentIndex() + offset);
}

void SetEnabled(std::initializer_list<QWidget*> controls, bool enabled)
{
    for (QWidget* control : controls)
        control->setEnabled(enabled);
}

} // namespace

// The steps run in order: controls must exist before they are connected, LocalizeCaptions fills
// the interval list and selects its first entry, and only then can UpdateControls enable the
// fields of that interval.
TTaskEditForm::TTaskEditForm(QWidget* owner, const Clock& clock)
    : QDialog(owner), Task(std::make_unique<TLaunchTask>()), clock_(clock)
{
    setObjectName(QStringLiteral("TaskEditForm"));
    SetUpDialogFrame(*this, 678, 439);
    CreateControls();
    ConnectEvents();
    LocalizeCaptions();
    UpdateControls();
}

TTaskEditForm::~TTaskEditForm() = default;

void TTaskEditForm::CreateControls()
{
    // Both helpers create a child of the dialog at fixed pixel coordinates with the standard
    // height of 21.
    auto fixedList = [this](const char* name, int left, int top, int width) {
        return Place(new QComboBox(this), name, left, top, width, 21);
    };
    auto edit = [this](const char* name, int left, int top, int width, const QString& text) {
        return Place(new QLineEdit(text, this), name, left, top, width, 21);
    };

    TaskNameLabel = PlaceLabel(this, "TaskNameLabel", 19, 8);
    TaskNameEdit = edit("TaskNameEdit", 19, 24, 286, {});
    ReportPathLabel = PlaceLabel(this, "ReportPathLabel", 19, 45);
    ReportPathEdit = edit("ReportPathEdit", 19, 64, 286, {});
    Button3 = Place(new QPushButton(QStringLiteral("..."), this), "Button3", 305, 64, 27, 21);
    // The template opened in the designer, above the end of its field.
    auto* design =
        Place(new QPushButton(Localize(QStringLiteral("qr1496"), QStringLiteral("Дизайн шаблона…")),
                              this),
              "DesignButton", 212, 41, 120, 21);
    connect(design, &QPushButton::clicked, this,
            [this] { OpenInDesigner(this, ReportPathEdit->text()); });

    IntervalLabel = PlaceLabel(this, "IntervalLabel", 19, 96);
    IntervalTypeBox = fixedList("IntervalTypeBox", 19, 115, 142);
    PeriodLabel = PlaceLabel(this, "PeriodLabel", 200, 96);
    PeriodEdit = edit("PeriodEdit", 201, 115, 41, QStringLiteral("1"));

    DateLabel = PlaceLabel(this, "DateLabel", 19, 142);
    DayBox = fixedList("DayBox", 19, 161, 46);
    AddNumbers(DayBox, 1, 31);
    MonthBox = fixedList("MonthBox", 63, 161, 74);
    // The year is a free text field, not a list; WriteTask and ReadScheduleFields parse it and
    // accept only 1 to MaximumYear.
    YearBox = edit("YearBox", 135, 161, 50, QStringLiteral("2014"));
    TimeLabel = PlaceLabel(this, "TimeLabel", 200, 142);
    HourBox = fixedList("HourBox", 200, 161, 42);
    AddNumbers(HourBox, 0, 23);
    MinuteBox = fixedList("MinuteBox", 240, 161, 42);
    AddNumbers(MinuteBox, 0, 59);
    SecondBox = fixedList("SecondBox", 280, 161, 42);
    AddNumbers(SecondBox, 0, 59);

    ReportTimeLabel = PlaceLabel(this, "ReportTimeLabel", 19, 200);
    ReportTimeEdit = edit("ReportTimeEdit", 199, 197, 83, QStringLiteral("60"));
    ShowResultsBox = Place(new QCheckBox(this), "ShowResultsBox", 19, 223, 174, 17);
    PrintCheckBox = Place(new QCheckBox(this), "PrintCheckBox", 19, 245, 97, 17);
    CatchUpBox = Place(new QCheckBox(this), "CatchUpBox", 120, 245, 212, 17);
    PrintComboBox = fixedList("PrintComboBox", 19, 268, 313);
    // Editable so that a printer name can be typed; NoInsert keeps the typed name out of the list,
    // while currentText still returns it for WriteTask.
    PrintComboBox->setEditable(true);
    PrintComboBox->setInsertPolicy(QComboBox::NoInsert);

    AddParamsLabel = PlaceLabel(this, "AddParamsLabel", 359, 8);
    ValueListEditor = Place(new TValueListEditor(this), "ValueListEditor", 359, 27, 266, 206);
    ValueListEditor->setColumnWidth(0, 57);
    ValueListEditor->setColumnWidth(1, 203);
    Addbutton = Place(new QToolButton(this), "Addbutton", 631, 27, 40, 40);
    Addbutton->setIcon(AddParamIcon());
    Addbutton->setIconSize(QSize(28, 28));
    DeleteParamBtn = Place(new QToolButton(this), "DeleteParamBtn", 631, 71, 40, 40);
    DeleteParamBtn->setIcon(DeleteParamIcon());
    DeleteParamBtn->setIconSize(QSize(28, 28));

    ExportCheckBox = Place(new QCheckBox(this), "ExportCheckBox", 359, 246, 97, 17);
    ExportComboBox = fixedList("ExportComboBox", 359, 265, 62);
    ExportComboBox->addItems(
        {QStringLiteral("PDF"), QStringLiteral("XLS"), QStringLiteral("HTML")});
    ExportPathEdit = edit("ExportPathEdit", 424, 265, 221, {});
    ExportPathButton =
        Place(new QPushButton(QStringLiteral("..."), this), "ExportPathButton", 644, 264, 27, 21);

    RunPreview = Place(new TRunPreviewPanel(this, clock_), "RunPreview", 19, 292, 652, 98);
    PlaceBevel(this, "Bevel1", 16, 395, 655, 9);
    // "ОК" in Cyrillic letters, as every dialog of the product family writes it.
    Button1 = Place(new QPushButton(QStringLiteral("ОК"), this), "Button1", 515, 410, 75, 25);
    // Default button: Enter presses OK unless the focus is in a text field that has another text
    // field after it (see keyPressEvent).
    Button1->setDefault(true);
    CancelButton = Place(new QPushButton(this), "CancelButton", 596, 410, 75, 25);
    MailButton = Place(new QPushButton(this), "MailButton", 19, 410, 110, 25);

    // The open dialog's folder is set anew on each use by Button3Click; the save dialog's filter
    // and suffix are set by ExportPathButtonClick.
    OpenDialog1 = {QFileDialog::AcceptOpen, QStringLiteral("Шаблоны отчетов (*.fr3)"),
                   QStringLiteral("fr3"), true};
    SaveDialog1 = {QFileDialog::AcceptSave, {}, {}, false};
}

void TTaskEditForm::ConnectEvents()
{
    connect(Button3, &QPushButton::clicked, this, &TTaskEditForm::Button3Click);
    connect(IntervalTypeBox, &QComboBox::currentIndexChanged, this, &TTaskEditForm::UpdateControls);
    // The three number fields share one handler, which clears a red mark and, for PeriodEdit only,
    // re-evaluates which fields are enabled.
    for (QLineEdit* numeric : {PeriodEdit, YearBox, ReportTimeEdit})
        connect(numeric, &QLineEdit::textChanged, this,
                [this, numeric] { PeriodEditChange(numeric); });
    connect(ShowResultsBox, &QCheckBox::toggled, this, &TTaskEditForm::ShowResultsBoxClick);
    // WriteTask never reads CatchUpBox or ShowResultsBox; their toggle handlers write catchup and
    // showreport into Task, at once rather than on OK.
    connect(CatchUpBox, &QCheckBox::toggled, this,
            [this](bool checked) { Task->catchup = checked; });
    connect(PrintCheckBox, &QCheckBox::toggled, this, &TTaskEditForm::UpdateControls);
    connect(ExportCheckBox, &QCheckBox::toggled, this, &TTaskEditForm::UpdateControls);
    connect(Addbutton, &QToolButton::clicked, this, &TTaskEditForm::AddbuttonClick);
    connect(DeleteParamBtn, &QToolButton::clicked, this, &TTaskEditForm::DeleteParamBtnClick);
    connect(ExportPathButton, &QPushButton::clicked, this, &TTaskEditForm::ExportPathButtonClick);
    // accept runs even when Button1Click rejected the input: accept goes through done, where
    // FormCloseQuery returns the AllowClose that Button1Click left false, so the dialog stays
    // open.
    connect(Button1, &QPushButton::clicked, this, [this] {
        Button1Click();
        accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &TTaskEditForm::CancelButtonClick);
    // Typing in a field clears the red background and tooltip that MarkInvalid or MarkFinding put
    // on it.
    for (QLineEdit* checked : {TaskNameEdit, ReportPathEdit, ExportPathEdit})
        connect(checked, &QLineEdit::textChanged, this, [checked] {
            checked->setPalette(QPalette());
            checked->setToolTip({});
        });
    // The preview gets the schedule through ReadScheduleFields, so it works from the fields as
    // typed rather than from Task; the lists and text fields passed here are the schedule's
    // widgets.
    RunPreview->FollowSchedule([this](TLaunchTask& schedule) { ReadScheduleFields(schedule); },
                               {IntervalTypeBox, DayBox, MonthBox, HourBox, MinuteBox, SecondBox},
                               {PeriodEdit, YearBox});
    RunPreview->Follow(TaskNameEdit, ValueListEditor, ExportCheckBox, ExportPathEdit);
    // Mail settings go straight into Task->mail, not through WriteTask.
    connect(MailButton, &QPushButton::clicked, this, [this] { EditTaskMail(this, Task->mail); });
}

void TTaskEditForm::ReadScheduleFields(TLaunchTask& schedule) const
{
    schedule.interval = IntervalFromIndex(IntervalTypeBox->currentIndex());
    bool periodRead = false;
    bool yearRead = false;
    const int period = PeriodEdit->text().toInt(&periodRead);
    const int year = YearBox->text().toInt(&yearRead);
    // An unreadable or out-of-range period or year makes the schedule IntervalNone and leaves
    // schedule.period and schedule.year untouched; e.g. a year of 70000 or a period of 0 gives a
    // never-due schedule.
    if (!periodRead || period < 1 || !yearRead || year < 1 || year > MaximumYear) {
        schedule.interval = IntervalNone;
    } else {
        schedule.period = period;
        schedule.year = static_cast<std::uint16_t>(year);
    }
    // Day to second are read even for IntervalNone; a list without a selection keeps the
    // schedule's own value.
    ReadPosition(DayBox, 1, schedule.day);
    ReadPosition(MonthBox, 1, schedule.month);
    ReadPosition(HourBox, 0, schedule.hour);
    ReadPosition(MinuteBox, 0, schedule.minute);
    ReadPosition(SecondBox, 0, schedule.second);
}

void TTaskEditForm::showEvent(QShowEvent* event)
{
    // Only a show the program requests reloads the fields; a spontaneous show from the window
    // system, such as a restore from minimized, must not overwrite unsaved edits.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

// accept and reject both end here; a refused query leaves the dialog open without reporting a
// result.
void TTaskEditForm::done(int result)
{
    if (FormCloseQuery())
        QDialog::done(result);
}

bool TTaskEditForm::FormCloseQuery()
{
    // One-shot: the flag is read and reset to true, so a refusal affects only the close request
    // that directly follows Button1Click, and a later Cancel still closes.
    const bool granted = AllowClose;
    AllowClose = true;
    return granted;
}

void TTaskEditForm::FormShow()
{
    // LocalizeCaptions must come first: it rebuilds the interval and month lists and selects
    // position 0, which would overwrite the positions set below.
    LocalizeCaptions();
    TaskNameEdit->setText(Task->Name());
    ReportPathEdit->setText(Task->path);
    const bool known = Task->interval >= IntervalHourly && Task->interval <= IntervalOnce;
    // A value outside hourly to once leaves the interval list without a selection, which
    // IntervalFromIndex turns into IntervalNone.
    IntervalTypeBox->setCurrentIndex(known ? Task->interval - 1 : -1);

    PeriodEdit->setText(QString::number(Task->period));
    // Stored values become list positions: day 5 selects position 4, hour 5 selects position 5.
    DayBox->setCurrentIndex(Task->day - 1);
    MonthBox->setCurrentIndex(Task->month - 1);
    YearBox->setText(QString::number(Task->year));
    HourBox->setCurrentIndex(Task->hour);
    MinuteBox->setCurrentIndex(Task->minute);
    SecondBox->setCurrentIndex(Task->second);
    ReportTimeEdit->setText(QString::number(Task->waittime));

    PrintCheckBox->setChecked(Task->print);
    // The printer list is rebuilt on every show, so printers installed since the last show appear.
    PrintComboBox->clear();
    PrintComboBox->addItems(QPrinterInfo::availablePrinterNames());
    // A printer that is not installed (any more) is shown and kept all the same.
    PrintComboBox->setEditText(Task->printer);

    ExportCheckBox->setChecked(Task->export_);
    // exporttype is used directly as the position among PDF, XLS and HTML.
    ExportComboBox->setCurrentIndex(Task->exporttype);
    ExportPathEdit->setText(Task->exportpath);
    ShowResultsBox->setChecked(Task->showreport);
    CatchUpBox->setChecked(Task->catchup);
    RunPreview->SetKeepFiles(Task->keepfiles);

    ValueListEditor->SetRows(Task->ParamKeys, Task->ParamValues);
    UpdateControls();
    // The snapshot is taken last, after every field is filled, so ConfirmDiscard compares later
    // input against what was loaded rather than against an empty form.
    shownInput_ = InputSnapshot();
}

void TTaskEditForm::LocalizeCaptions()
{
    SetLabelText(TaskNameLabel, Text("qr0639", QStringLiteral("Название задачи")));
    SetLabelText(ReportPathLabel, Text("qr0640", QStringLiteral("Отчет")));
    SetLabelText(IntervalLabel, Text("qr0641", QStringLiteral("Интервал")));
    SetLabelText(PeriodLabel, Text("qr0642", QStringLiteral("Период")));
    SetLabelText(DateLabel, Text("qr0643", QStringLiteral("Дата")));
    SetLabelText(TimeLabel, Text("qr0644", QStringLiteral("Время")));
    SetLabelText(ReportTimeLabel,
                 Text("qr0645", QStringLiteral("Время формирования отчета (сек)")));
    ShowResultsBox->setText(Text("qr0646", QStringLiteral("Показать результаты отчета")));
    PrintCheckBox->setText(Text("qr0647", QStringLiteral("Печать")));
    CatchUpBox->setText(Text("qr0886", QStringLiteral("Выполнить пропущенный запуск")));
    CatchUpBox->setToolTip(
        Text("qr0887", QStringLiteral("При старте программы выполнить задачу один раз, если "
                                      "время по расписанию прошло, пока программа не работала")));
    ExportCheckBox->setText(Text("qr0648", QStringLiteral("Экспорт")));
    SetLabelText(AddParamsLabel, Text("qr0649", QStringLiteral("Дополнительные параметры")));
    Addbutton->setToolTip(Text("qr0650", QStringLiteral("Добавить параметр")));
    DeleteParamBtn->setToolTip(Text("qr0651", QStringLiteral("Удалить параметр")));
    setWindowTitle(Text("qr0652", QStringLiteral("Задача")));
    SetLocalizedItems(IntervalTypeBox, IntervalNames);
    ValueListEditor->SetTitles(Text("qr0655", QStringLiteral("Параметр")),
                               Text("qr0656", QStringLiteral("Значение")));
    SetLocalizedItems(MonthBox, MonthNames);
    CancelButton->setText(Text("qr0120", QStringLiteral("Отмена")));
    MailButton->setText(Text("qr1250", QStringLiteral("Почта...")));
}

void TTaskEditForm::UpdateControls()
{
    // Everything is disabled first, then the interval's case enables its own fields; IntervalNone
    // returns early and so leaves all of them, print, export and catch-up included, disabled.
    SetEnabled({PeriodEdit, DayBox, MonthBox, YearBox, HourBox, MinuteBox, SecondBox, PrintCheckBox,
                PrintComboBox, ExportCheckBox, ExportComboBox, ExportPathEdit, ExportPathButton,
                ReportTimeEdit, CatchUpBox},
               false);

    bool isNumber = false;
    const int period = PeriodEdit->text().toInt(&isNumber);
    // A period that is not a number counts as one unit: "abc" or "1" keep the unit's own field
    // disabled, while "2" enables it.
    const bool severalUnits = isNumber && period >= 2;

    // The schedule fields that matter for the interval; the field of the
    // interval's own unit matters only when runs are more than one unit apart.
    switch (IntervalFromIndex(IntervalTypeBox->currentIndex())) {
    case IntervalHourly:
        SetEnabled({PeriodEdit, MinuteBox, SecondBox, ReportTimeEdit}, true);
        // Example: hourly with period 3 enables HourBox; with period 1 it stays disabled.
        HourBox->setEnabled(severalUnits);
        break;
    case IntervalDaily:
        SetEnabled({PeriodEdit, HourBox, MinuteBox, SecondBox, ReportTimeEdit}, true);
        DayBox->setEnabled(severalUnits);
        break;
    case IntervalMonthly:
        SetEnabled({PeriodEdit, DayBox, HourBox, MinuteBox, SecondBox, ReportTimeEdit}, true);
        MonthBox->setEnabled(severalUnits);
        break;
    case IntervalYearly:
        SetEnabled({PeriodEdit, DayBox, MonthBox, HourBox, MinuteBox, SecondBox, ReportTimeEdit},
                   true);
        YearBox->setEnabled(severalUnits);
        break;
    // A single run has no period, so PeriodEdit stays disabled and the full date, year included,
    // is offered.
    case IntervalOnce:
        SetEnabled({DayBox, MonthBox, YearBox, HourBox, MinuteBox, SecondBox, ReportTimeEdit},
                   true);
        break;
    case IntervalNone:
        // A task without an interval never runs, so nothing of its run is offered.
        return;
    }

    SetEnabled({PrintCheckBox, ExportCheckBox, CatchUpBox}, true);
    // The printer list and the export settings follow their check boxes, which is why toggling
    // either box calls UpdateControls.
    PrintComboBox->setEnabled(PrintCheckBox->isChecked());
    SetEnabled({ExportComboBox, ExportPathEdit, ExportPathButton}, ExportCheckBox->isChecked());
}

void TTaskEditForm::PeriodEditChange(QLineEdit* edit)
{
    // The red mark from MarkInvalid is cleared on any change to any of the three number fields.
    edit->setPalette(QPalette());
    edit->setToolTip({});
    if (edit != PeriodEdit)
        return;
    bool isNumber = false;
    // An empty, zero or non-numeric period keeps the enabled fields as they were until a valid
    // period is typed.
    if (PeriodEdit->text().toInt(&isNumber) >= 1 && isNumber)
        UpdateControls();
}

void TTaskEditForm::ShowResultsBoxClick()
{
    Task->showreport = ShowResultsBox->isChecked();
}

void TTaskEditForm::Button1Click()
{
    // Cleared up front, so that any early return or exception leaves the close refused; only a
    // full pass sets it back.
    AllowClose = false;
    try {
        // The first pass runs before WriteTask, while Task->Name() is still the old name, so the
        // name-taken check excludes only the task's own previous name; it stops on refusals only.
        if (!CheckInput(false))
            return;
        WriteTask();
        // The second pass needs the written Task, since the one-time moment is taken from Task's
        // date and time fields; it asks about warnings and returns false when the user says No.
        if (!CheckInput(true))
            return;
        AllowClose = true;
    } catch (const std::exception& error) {
        TMessageBoxes::ShowError(this, windowTitle(), QString::fromUtf8(error.what()));
    }
}

void TTaskEditForm::WriteTask()
{
    Task->SetName(TaskNameEdit->text());
    Task->path = ReportPathEdit->text();
    Task->interval = IntervalFromIndex(IntervalTypeBox->currentIndex());
    // INT_MAX as the maximum only rules out zero and negatives; values too large for int fail as
    // non-numbers.
    Task->period = ReadPositiveInt(
        PeriodEdit, QStringLiteral("Период должен быть целым положительным числом!"), INT_MAX);
    ReadPosition(DayBox, 1, Task->day);
    ReadPosition(MonthBox, 1, Task->month);
    // The cast stays in range because ReadPositiveInt rejects anything above MaximumYear.
    Task->year = static_cast<std::uint16_t>(ReadPositiveInt(
        YearBox, QStringLiteral("Год должен быть целым числом от 1 до %1!").arg(MaximumYear),
        MaximumYear));
    ReadPosition(HourBox, 0, Task->hour);
    ReadPosition(MinuteBox, 0, Task->minute);
    ReadPosition(SecondBox, 0, Task->second);
    Task->waittime = ReadPositiveInt(
        ReportTimeEdit, QStringLiteral("Время ожидания должно быть целым положительным числом!"),
        INT_MAX);

    Task->print = PrintCheckBox->isChecked();
    // currentText is the typed text of the editable list, so a printer that is not in the list is
    // stored as typed.
    Task->printer = PrintComboBox->currentText();
    Task->export_ = ExportCheckBox->isChecked();
    ReadPosition(ExportComboBox, 0, Task->exporttype);
    Task->exportpath = ExportPathEdit->text();
    Task->keepfiles = RunPreview->KeepFiles();

    // Parameters are rebuilt from the grid from scratch, so deleted rows disappear from Task.
    Task->ClearParams();
    // Rows whose keys differ only in case all become parameters, with the
    // value of the first of them, as the grid looks values up by key.
    for (int row = 0; row < ValueListEditor->rowCount(); ++row) {
        const QString key = ValueListEditor->Key(row);
        Task->AddParam(key, ValueListEditor->ValueOf(key));
    }
}

int TTaskEditForm::ReadPositiveInt(QLineEdit* edit, const QString& message, int maximum)
{
    bool isNumber = false;
    const int value = edit->text().toInt(&isNumber);
    // Examples: "12" returns 12; "0" and "-3" parse but fail the range and throw message; "x", or
    // a number too large for int, fails to parse and throws the generic text naming the input.
    if (isNumber && value > 0 && value <= maximum)
        return value;
    MarkInvalid(edit);
    if (!isNumber)
        throw std::runtime_error(
            QStringLiteral("'%1' is not a valid integer value").arg(edit->text()).toStdString());
    throw std::runtime_error(message.toStdString());
}

void TTaskEditForm::MarkInvalid(QLineEdit* edit)
{
    QPalette marked = edit->palette();
    marked.setColor(QPalette::Base, QColor(255, 0, 0));
    edit->setPalette(marked);
    // Focus goes only to a field that can take it; a disabled field is still coloured red.
    if (edit->isEnabled() && edit->isVisible())
        edit->setFocus();
}

void TTaskEditForm::Button3Click()
{
    // Set on each use, so the dialog opens next to the template currently typed.
    OpenDialog1.directory = TemplateFolder();
    const QString fileName = TFileDialogs::GetFileName(this, OpenDialog1);
    if (!fileName.isEmpty())
        ReportPathEdit->setText(fileName);
}

void TTaskEditForm::ExportPathButtonClick()
{
    const int position = ExportComboBox->currentIndex();
    // With no export type selected, the previous filter and suffix stay.
    if (position >= 0 && position < static_cast<int>(std::size(ExportFileTypes))) {
        SaveDialog1.filter = QString::fromLatin1(ExportFileTypes[position].filter);
        SaveDialog1.defaultSuffix = QString::fromLatin1(ExportFileTypes[position].suffix);
    }
    const QString fileName = TFileDialogs::GetFileName(this, SaveDialog1);
    // A cancelled dialog returns an empty name and leaves the path as it was.
    if (!fileName.isEmpty())
        ExportPathEdit->setText(fileName);
}

void TTaskEditForm::AddbuttonClick()
{
    ValueListEditor->AddRow();
}

void TTaskEditForm::DeleteParamBtnClick()
{
    ValueListEditor->DeleteCurrentRow();
}
