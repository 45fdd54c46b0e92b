#pragma once

#include "FileDialogs.h"
#include "LaunchTask.h"

#include <QDialog>
#include <QStringList>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TRunPreviewPanel;
class TValueListEditor;

// The dialog in which the user creates or changes one report task. It works
// on its own copy, Task: the caller fills the copy before showing
// the dialog and takes the result from it after OK. OK validates the input
// and keeps the dialog open, with the input as it was, when a check fails.
class TTaskEditForm : public QDialog {
    Q_OBJECT

public:
    // Task starts with the defaults of a new task and the next free name.
    // The clock gives the preview's "now".
    explicit TTaskEditForm(QWidget* owner = nullptr, const Clock& clock = TheSystemClock());
    ~TTaskEditForm() override;

    // Whether the dialog really closes is decided by FormCloseQuery.
    void done(int result) override;

    // The dialog's copy; read and written directly by the caller.
    const std::unique_ptr<TLaunchTask> Task;

protected:
    void showEvent(QShowEvent* event) override;
    // Enter moves to the next field and presses OK only from the last one;
    // Escape asks before it throws changed fields away.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    const Clock& clock_;
    void CreateControls();
    void ConnectEvents();

    void FormShow();
    bool FormCloseQuery();
    void LocalizeCaptions();
    void UpdateControls();

    void Button1Click();
    void WriteTask();
    void Button3Click();
    void ExportPathButtonClick();
    void PeriodEditChange(QLineEdit* edit);
    // The schedule fields as they are now, unsaved; what cannot be read makes
    // a schedule that is never due.
    void ReadScheduleFields(TLaunchTask& schedule) const;
    void ShowResultsBoxClick();
    void AddbuttonClick();
    void DeleteParamBtnClick();

    int ReadPositiveInt(QLineEdit* edit, const QString& message, int maximum);
    void MarkInvalid(QLineEdit* edit);

    // The checks of TaskInputCheck (TaskEditFormInput.cpp): false when one
    // refused the input or the user did not confirm a warning; each finding
    // marks its field with the reason as its tooltip.
    bool CheckInput(bool warnings);
    void MarkFinding(QLineEdit* edit, const QString& reason);
    // Every field as shown, to tell whether the user changed anything.
    QStringList InputSnapshot() const;
    // True when nothing changed or the user agrees to drop the changes.
    bool ConfirmDiscard();
    void CancelButtonClick();
    // Where the template dialog opens: the current template's folder, else
    // the program folder's "reports" (made when missing).
    QString TemplateFolder() const;

    // Granted to the next close request; OK clears it until every check passed.
    bool AllowClose = true;
    QStringList shownInput_;

    QLabel* TaskNameLabel = nullptr;
    QLineEdit* TaskNameEdit = nullptr;
    QLabel* ReportPathLabel = nullptr;
    QLineEdit* ReportPathEdit = nullptr;
    QPushButton* Button3 = nullptr;
    QLabel* IntervalLabel = nullptr;
    QComboBox* IntervalTypeBox = nullptr;
    QLabel* PeriodLabel = nullptr;
    QLineEdit* PeriodEdit = nullptr;
    QLabel* DateLabel = nullptr;
    QComboBox* DayBox = nullptr;
    QComboBox* MonthBox = nullptr;
    QLineEdit* YearBox = nullptr;
    QLabel* TimeLabel = nullptr;
    QComboBox* HourBox = nullptr;
    QComboBox* MinuteBox = nullptr;
    QComboBox* SecondBox = nullptr;
    QLabel* ReportTimeLabel = nullptr;
    QLineEdit* ReportTimeEdit = nullptr;
    QCheckBox* ShowResultsBox = nullptr;
    QCheckBox* CatchUpBox = nullptr;
    QCheckBox* PrintCheckBox = nullptr;
    QComboBox* PrintComboBox = nullptr;
    QLabel* AddParamsLabel = nullptr;
    TValueListEditor* ValueListEditor = nullptr;
    QToolButton* Addbutton = nullptr;
    QToolButton* DeleteParamBtn = nullptr;
    QCheckBox* ExportCheckBox = nullptr;
    QComboBox* ExportComboBox = nullptr;
    QLineEdit* ExportPathEdit = nullptr;
    QPushButton* ExportPathButton = nullptr;
    TRunPreviewPanel* RunPreview = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* CancelButton = nullptr;
    TFileDialogRequest OpenDialog1;
    TFileDialogRequest SaveDialog1;
};

// The editor while it is open, else nullptr.
extern TTaskEditForm* TaskEditForm;
