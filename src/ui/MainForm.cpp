/*
 * Builds the main window as a view of the Planner and keeps it in step with the Planner's signals.
 * The constructor creates every command as a named QAction, which Command later finds by that
 * name. It lays out the task list, the status panel, two context menus and the notification-area
 * menu, then connects the Planner so that list changes resync the rows, status changes repaint one
 * row and failed runs mark the icon. Each row stores its task pointer, and rowOfTask_ maps each
 * task back to its row, so SyncRows can reuse rows instead of rebuilding them. The close box only
 * hides the window or asks first; the program ends only when endRequested_ or sessionEnding_ is
 * set.
 */
#include "MainForm.h"

#include "Clock.h"
#include "CommandAvailability.h"
#include "ConfigurationFile.h"
#include "DateTimeFormat.h"
#include "DesignerLauncher.h"
#include "FileSettingsStore.h"
#include "FormIcons.h"
#include "HistorySettings.h"
#include "LanguageLoadResult.h"
#include "Languages.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "Log.h"
#include "MainFormLayout.h"
#include "MessageBoxes.h"
#include "NotificationAreaIcon.h"
#include "ProgramFolder.h"
#include "QtTranslations.h"
#include "ReportSettings.h"
#include "RunCgroup.h"
#include "RunStatusColumn.h"
#include "SessionSignals.h"
#include "TaskRowText.h"
#include "TfrxResources.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <stdexcept>

TMainForm* MainForm = nullptr;

namespace {

// Column 0 of each row keeps its task's pointer as a void* under this role; SelectedTask casts it
// back, so the pointer must stay the Planner's live task while the row exists.
constexpr int TaskRole = Qt::UserRole;
// The lastrun the third column shows, so that a timer tick formats a time only when it changed.
constexpr int ShownRunRole = Qt::UserRole + 1;

// Keys are plain ASCII and the default texts are UTF-8 literals, so each is decoded its own way
// before lookup.
QString Text(const char* key, const char* defaultText)
{
    return Localize(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

} // namespace

// Only the folder and settings are filled; trayProbes keeps the struct's default desktop probes.
MainFormEnvironment ProgramEnvironment()
{
    return {ProgramFolder(), &UserSettings()};
}

TMainForm::TMainForm(Planner& planner, MainFormEnvironment environment)
    : planner_(planner), environment_(std::move(environment)),
      tasksListView_(new QTreeWidget(this)), statusPanel_(new QLabel(this)),
      trayPopupMenu_(new QMenu(this)), popupMenu1_(new QMenu(this)), popupMenu2_(new QMenu(this))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(ProgramIcon());
    // Wide enough for every column and the tool bar with its words.
    resize(1160, 560);
    setMinimumSize(400, 200);

    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setIconSize(QSize(24, 24));
    toolBar->setMovable(false);
    addToolBar(toolBar);
    // Words under the pictures: what each button does reads at a glance.
    toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Adds one group of commands with a separator before every group but the first, and records
    // each action in toolBarActions_, the list UpdateToolBar walks to enable or grey the commands.
    const auto group = [&](std::initializer_list<QAction*> actions) {
        if (!toolBar->actions().isEmpty())
            toolBar->addSeparator();
        for (QAction* action : actions) {
            toolBar->addAction(action);
            toolBarActions_ << action;
        }
    };
    group(
        {AddCommand("NewToolButton", QStyle::SP_FileIcon, &TMainForm::NewToolButtonClick),
         AddCommand("SaveToolButton", QStyle::SP_DialogSaveButton, &TMainForm::SaveToolButtonClick),
         AddCommand("RefreshToolButton", QStyle::SP_BrowserReload,
                    &TMainForm::RefreshToolButtonClick)});
    group({AddCommand("AddToolButton", QStyle::SP_FileDialogNewFolder,
                      &TMainForm::AddToolButtonClick),
           AddCommand("EditToolButton", QStyle::SP_FileDialogDetailedView,
                      &TMainForm::EditToolButtonClick),
           AddCommand("DeleteToolButton", QStyle::SP_TrashIcon, &TMainForm::DeleteToolButtonClick),
           AddCommand("CopyToolButton", QStyle::SP_FileLinkIcon, &TMainForm::CopyToolButtonClick)});
    group({AddCommand("LockToolButton", QStyle::SP_DialogNoButton, &TMainForm::LockToolButtonClick),
           AddCommand("UnlockToolButton", QStyle::SP_DialogYesButton,
                      &TMainForm::UnlockToolButtonClick)});
    // RunToolButton and the context menu's run item share one handler, so both queue the selected
    // task the same way.
    group({AddCommand("StartToolButton", QStyle::SP_MediaPlay, &TMainForm::StartToolButtonClick),
           AddCommand("StopToolButton", QStyle::SP_MediaStop, &TMainForm::StopToolButtonClick),
           AddCommand("RunToolButton", QStyle::SP_MediaSeekForward,
                      &TMainForm::RunReportMenuItemClick),
           AddCommand("ShowReportButton", QStyle::SP_FileDialogContentsView,
                      &TMainForm::ShowReportButtonClick)});
    group({AddCommand("SettingsToolButton", QStyle::SP_ComputerIcon,
                      &TMainForm::SettingsToolButtonClick)});
    group({AddCommand("AboutToolButton", QStyle::SP_MessageBoxInformation,
                      &TMainForm::AboutToolButtonClick)});

    // Command finds these actions by the object names AddCommand gave them; the lock pictures
    // replace the standard pixmaps chosen above.
    Command("LockToolButton")->setIcon(LockedIcon());
    Command("UnlockToolButton")->setIcon(UnlockedIcon());

    tasksListView_->setObjectName(QStringLiteral("TasksListView"));
    // The four columns are name, report, last run time and run status; LocalizeCaptions sets their
    // titles.
    tasksListView_->setColumnCount(4);
    tasksListView_->setRootIsDecorated(false);
    tasksListView_->setUniformRowHeights(true);
    tasksListView_->setSelectionMode(QAbstractItemView::SingleSelection);
    tasksListView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tasksListView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tasksListView_->setColumnWidth(0, 150);
    tasksListView_->setColumnWidth(1, 400);
    tasksListView_->setColumnWidth(2, 150);
    tasksListView_->setColumnWidth(RunStatusColumn, 150);
    // Long names and paths keep both ends in view; the row's tooltip has them whole.
    tasksListView_->setTextElideMode(Qt::ElideMiddle);
    // Comes after the default widths so that whatever the saved layout restores is not overwritten
    // by them.
    RestoreMainFormLayout(*this, *tasksListView_, *environment_.settings);
    tasksListView_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both are watched: key presses reach the list itself, mouse releases reach its viewport (see
    // eventFilter).
    tasksListView_->installEventFilter(this);
    tasksListView_->viewport()->installEventFilter(this);
    connect(tasksListView_, &QTreeWidget::itemClicked, this, [this] { ShowStatus(); });
    connect(tasksListView_, &QTreeWidget::itemDoubleClicked, this,
            [this] { EditToolButtonClick(); });
    connect(tasksListView_, &QTreeWidget::customContextMenuRequested, this,
            &TMainForm::ShowContextMenu);
    setCentralWidget(tasksListView_);

    statusPanel_->setObjectName(QStringLiteral("StatusBar1"));
    statusPanel_->setMinimumWidth(500);
    statusBar()->addWidget(statusPanel_);

    // popupMenu1_ is offered while editing is available and holds the editing commands;
    // popupMenu2_ is offered otherwise and holds only a run. ShowContextMenu chooses between them.
    popupMenu1_->setObjectName(QStringLiteral("PopupMenu1"));
    for (const char* name :
         {"AddToolButton", "EditToolButton", "DeleteToolButton", "CopyToolButton"})
        popupMenu1_->addAction(Command(name));
    popupMenu2_->setObjectName(QStringLiteral("PopupMenu2"));
    // Its text is set by LocalizeCaptions, like every caption created here with an empty text.
    QAction* runReportMenuItem = popupMenu2_->addAction(QString());
    runReportMenuItem->setObjectName(QStringLiteral("RunReportMenuItem"));
    connect(runReportMenuItem, &QAction::triggered, this, &TMainForm::RunReportMenuItemClick);
    // The runs of a task can be looked at whether or not editing is available.
    QAction* historyMenuItem = AddCommand("HistoryMenuItem", QStyle::SP_FileDialogInfoView,
                                          &TMainForm::HistoryMenuItemClick);
    // One action sits in both menus, so enabling or renaming it changes both.
    for (QMenu* menu : {popupMenu1_, popupMenu2_}) {
        menu->addSeparator();
        menu->addAction(historyMenuItem);
    }
    // The selected task's template opened in the designer, editing available or not.
    QAction* designMenuItem =
        new QAction(Localize(QStringLiteral("qr1496"), QStringLiteral("Дизайн шаблона…")), this);
    designMenuItem->setObjectName(QStringLiteral("DesignMenuItem"));
    connect(designMenuItem, &QAction::triggered, this, [this] {
        if (const TLaunchTask* task = SelectedTask())
            OpenInDesigner(this, task->path);
    });
    for (QMenu* menu : {popupMenu1_, popupMenu2_})
        menu->addAction(designMenuItem);

    trayPopupMenu_->setObjectName(QStringLiteral("TrayPopupMenu"));
    // The notification-area icon's menu: show the window, or end the program through the password
    // and close path of CloseWindowMenuItemClick.
    showWindowMenuItem_ = trayPopupMenu_->addAction(QString());
    showWindowMenuItem_->setObjectName(QStringLiteral("ShowWindowMenuItem"));
    connect(showWindowMenuItem_, &QAction::triggered, this, &TMainForm::ShowWindowMenuItemClick);
    trayPopupMenu_->addSeparator();
    closeWindowMenuItem_ = trayPopupMenu_->addAction(QString());
    closeWindowMenuItem_->setObjectName(QStringLiteral("CloseWindowMenuItem"));
    connect(closeWindowMenuItem_, &QAction::triggered, this, &TMainForm::CloseWindowMenuItemClick);

    // Command availability depends on PlanningActive, so the tool bar is rebuilt whenever planning
    // starts or stops.
    connect(&planner_, &Planner::planningStarted, this, &TMainForm::UpdateToolBar);
    connect(&planner_, &Planner::planningStopped, this, &TMainForm::UpdateToolBar);
    connect(&planner_, &Planner::planningFailed, this, &TMainForm::PlanningFailed);
    connect(&planner_, &Planner::tasksChanged, this, &TMainForm::SyncRows);
    connect(&planner_, &Planner::configurationLoaded, this, &TMainForm::ShowLoadProblem);
    connect(&planner_, &Planner::taskStatusChanged, this, &TMainForm::ShowTaskStatus);
    // Both handlers take the task by reference, so the Planner must never send a null task here.
    connect(&planner_, &Planner::runFinished, this,
            [this](TLaunchTask* task, const RunRecord& run) {
                AnnounceFailedRun(*task, run);
                KeepUnseenFailure(*task, run);
            });
    connect(
        &planner_, &Planner::deliveryFailed, this,
        [this](TLaunchTask* task, const QString& reply) { AnnounceFailedDelivery(*task, reply); });

    // LocalizeCaptions runs before the icon exists; its LocalizeTrayIcon call returns early then,
    // and CreateTrayIcon localizes the icon itself.
    LocalizeCaptions();
    CreateTrayIcon();
    // Every start is locked; UpdateToolBar below greys the editing commands to match.
    editLocked_ = true;
    // Fills rows for the tasks the Planner already holds, since the tasksChanged connection only
    // covers later changes.
    SyncRows();
    ShowLoadProblem();
    UpdateToolBar();
}

TMainForm::~TMainForm()
{
    // A Planner that outlives the view tells it nothing more.
    disconnect(&planner_, nullptr, this, nullptr);
    // Saved again here so that a window destroyed without a close event still keeps its layout.
    SaveLayout();
}

void TMainForm::SaveLayout()
{
    // Only std::exception is caught; the failure is logged and the window goes on.
    try {
        SaveMainFormLayout(*this, *tasksListView_, *environment_.settings);
    } catch (const std::exception& error) {
        // The window still works; it opens at its default size next time.
        WriteLog(QString::fromUtf8(error.what()));
    }
}

void TMainForm::ShowStatusMessage(const QString& text)
{
    // The message disappears after StatusMessageMs (10 000 ms); while it shows, it covers
    // statusPanel_, which was added as a normal status bar widget.
    statusBar()->showMessage(text, StatusMessageMs);
}

// Creates a parented action with an empty text, to be captioned by LocalizeCaptions. Its object
// name is what Command finds it by, so names must differ among the form's actions.
QAction* TMainForm::AddCommand(const char* name, QStyle::StandardPixmap icon,
                               void (TMainForm::*handler)())
{
    auto* action = new QAction(style()->standardIcon(icon), QString(), this);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, handler);
    return action;
}

QAction* TMainForm::Command(const char* name) const
{
    // findChild searches all descendants and returns null for a name no action carries, so every
    // name passed here must be one given to AddCommand or to setObjectName.
    return findChild<QAction*>(QString::fromLatin1(name));
}

void TMainForm::CreateTrayIcon()
{
    // Needs trayPopupMenu_ already built by the constructor; ShowWindowRequested brings the window
    // up the same way the menu item does.
    trayIcon_ = new NotificationAreaIcon(ProgramIcon(), trayPopupMenu_, TheSystemClock(),
                                         environment_.trayProbes, this);
    connect(trayIcon_, &NotificationAreaIcon::ShowWindowRequested, this,
            &TMainForm::ShowWindowMenuItemClick);
    LocalizeTrayIcon();
}

void TMainForm::LocalizeCaptions()
{
    // One table entry ties a command's object name to its translation key and default text.
    struct Hint {
        const char* command;
        const char* key;
        const char* text;
    };
    // Long texts: they become each action's text, which is what the menus show and what
    // UpdateToolBar builds tooltips from.
    static const Hint hints[] = {
        {"NewToolButton", "qr0625", "Новая конфигурация"},
        {"SaveToolButton", "qr0626", "Сохранить конфигурацию"},
        {"RefreshToolButton", "qr0627", "Обновить конфигурацию"},
        {"AddToolButton", "qr0628", "Добавить задачу"},
        {"EditToolButton", "qr0629", "Редактировать задачу"},
        {"DeleteToolButton", "qr0630", "Удалить задачу"},
        {"CopyToolButton", "qr0631", "Дублировать задачу"},
        {"LockToolButton", "qr0632", "Заблокировать редактирование"},
        {"UnlockToolButton", "qr0633", "Разблокировать редактирование"},
        {"StartToolButton", "qr0634", "Старт"},
        {"StopToolButton", "qr0635", "Стоп"},
        {"RunToolButton", "qr0636", "Выполнить отчет"},
        {"ShowReportButton", "qr0637", "Выполнить отчет и показать результат"},
        {"SettingsToolButton", "qr0638", "Настройки"},
        {"AboutToolButton", "qr0008", "О программе"},
    };
    for (const Hint& hint : hints) {
        QAction* action = Command(hint.command);
        // The menu items of the list show the same texts as the buttons' hints.
        action->setText(Text(hint.key, hint.text));
    }
    // Short captions shown under the tool bar pictures as icon texts.
    static const Hint captions[] = {
        {"NewToolButton", "qr1298", "Новый"},         {"SaveToolButton", "qr1299", "Сохранить"},
        {"RefreshToolButton", "qr1300", "Обновить"},  {"AddToolButton", "qr1301", "Добавить"},
        {"EditToolButton", "qr1302", "Изменить"},     {"DeleteToolButton", "qr1303", "Удалить"},
        {"CopyToolButton", "qr1304", "Копия"},        {"LockToolButton", "qr1305", "Запереть"},
        {"UnlockToolButton", "qr1306", "Отпереть"},   {"StartToolButton", "qr1307", "Старт"},
        {"StopToolButton", "qr1308", "Стоп"},         {"RunToolButton", "qr1309", "Выполнить"},
        {"ShowReportButton", "qr1310", "Показать"},   {"SettingsToolButton", "qr1311", "Настройки"},
        {"AboutToolButton", "qr1312", "О программе"},
    };
    for (const Hint& caption : captions)
        Command(caption.command)->setIconText(Text(caption.key, caption.text));
    // Tooltips are built from the action texts just set, so they are rebuilt after the texts
    // change.
    UpdateToolBar();
    findChild<QAction*>(QStringLiteral("RunReportMenuItem"))
        ->setText(Text("qr0636", "Выполнить отчет"));
    Command("HistoryMenuItem")->setText(Text("qr0868", "История запусков"));
    const QString title = Text("qr0657", "Планировщик");
    setWindowTitle(title);
    // The same title names the application, so it follows the language too.
    QApplication::setApplicationDisplayName(title);
    tasksListView_->setHeaderLabels({Text("qr0639", "Название задачи"), Text("qr0640", "Отчет"),
                                     Text("qr0659", "Время выполнения"),
                                     Text("qr0860", "Состояние")});
    showWindowMenuItem_->setText(Text("qr0660", "Показать окно"));
    closeWindowMenuItem_->setText(Text("qr0661", "Закрыть"));
    LocalizeTrayIcon();
}

void TMainForm::LocalizeTrayIcon()
{
    // Called from LocalizeCaptions before the icon is created; there is nothing to label then.
    if (!trayIcon_)
        return;
    QString toolTip = Text("qr0658", "Планировщик задач генератора отчетов ИВК Кворикс");
    // Each unseen failure's summary follows the title on its own line, and the icon carries a mark
    // for as long as any is kept.
    if (!unseenFailures_.IsEmpty())
        toolTip += u'\n' + unseenFailures_.Summary();
    trayIcon_->SetToolTip(toolTip);
    trayIcon_->SetFailureMark(!unseenFailures_.IsEmpty());
}

void TMainForm::showEvent(QShowEvent* event)
{
    // A language chosen meanwhile takes effect every time the window appears.
    const LanguageLoadResult language =
        LoadLanguage(*environment_.settings, environment_.programFolder);
    if (!language.error.isEmpty())
        WriteLog(LanguageRefusalRecord(language));
    InstallQtTranslations(QtTextsLocale(language));
    LocalizeCaptions();
    // Showing the window counts as the user having looked, so the failures kept on the icon are
    // marked seen.
    FailuresSeen();
    QMainWindow::showEvent(event);
    // Told once the window is on the screen, not from inside its showing.
    if (unreadableNoticePending_)
        QMetaObject::invokeMethod(this, &TMainForm::NoticeUnreadableConfiguration,
                                  Qt::QueuedConnection);
}

void TMainForm::changeEvent(QEvent* event)
{
    // Restoring a visible window from minimized also counts as having looked at the kept failures.
    if (event->type() == QEvent::WindowStateChange && isVisible() && !isMinimized())
        FailuresSeen();
    QMainWindow::changeEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // Saved first, whichever way the close turns out.
    SaveLayout();
    // The close box never ends the scheduler by itself, locked or not: the
    // window goes to the notification area, from whose menu the program ends.
    if (!sessionEnding_ && !endRequested_) {
        event->ignore();
        // The window is hidden into the notification area only when the icon is actually shown.
        if (trayIcon_ && trayIcon_->Shown()) {
            hide();
            return;
        }
        // No icon to come back from: the close box is the way out, asked first.
        const QString question = Localize(
            QStringLiteral("qr1284"),
            QStringLiteral("Значка в области уведомлений нет, и окно некуда свернуть. Завершить "
                           "работу планировщика?"));
        // No is the default button. On Yes, the end runs through CloseWindowMenuItemClick, queued
        // so it starts after this close event returns; it asks for the password and sets
        // endRequested_, so the following close gets past this branch.
        if (TMessageBoxes::Show({this, QMessageBox::Question, windowTitle(), question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No}) ==
            QMessageBox::Yes)
            QMetaObject::invokeMethod(this, &TMainForm::CloseWindowMenuItemClick,
                                      Qt::QueuedConnection);
        return;
    }
    // The password was refused or not given: the program goes on, out of sight.
    if (editLocked_) {
        event->ignore();
        hide();
        return;
    }
    // At the session's end nothing may hold the close up.
    if (!sessionEnding_ && !ConfirmEndWithUnsavedChanges()) {
        event->ignore();
        return;
    }
    // Reached only when the end was requested or the session is ending, editing is unlocked, and
    // any unsaved changes were settled or the session is ending.
    planner_.StopPlanning();
    event->accept();
    SessionSignals::QuitEventLoop();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Release, not press, so a click that started on a row still ends as that row's selection.
    if (watched == tasksListView_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // A click beside the rows selects nothing, as in the list's original.
        const auto* click = static_cast<QMouseEvent*>(event);
        if (!tasksListView_->itemAt(click->position().toPoint())) {
            tasksListView_->clearSelection();
            ShowStatus();
        }
    } else if (watched == tasksListView_) {
        if (event->type() == QEvent::KeyPress) {
            // The selected row is noted on key press because by release the list may already have
            // moved the selection; MoveTask must move the row the user started from. Example: row
            // 3 selected, Shift+Up pressed, keyItem_ becomes 3, and the release exchanges tasks 2
            // and 3.
            keyItem_ = SelectedRow();
        } else if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->modifiers() == Qt::ShiftModifier && key->key() == Qt::Key_Up)
                MoveTask(true);
            else if (key->modifiers() == Qt::ShiftModifier && key->key() == Qt::Key_Down)
                MoveTask(false);
        }
    }
    // Events are never eaten, so the list still handles every key and click itself.
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::UpdateToolBar()
{
    const bool editing = EditingAvailable();
    // A greyed command's tooltip says what to do first.
    const WindowState state{editLocked_, PlanningActive(), opcClientConnected_};
    // Each action's availability is looked up by its object name against the lock, planning and
    // client state; a greyed action's tooltip adds the reason on a second line.
    for (QAction* action : toolBarActions_) {
        const CommandAvailability availability = AvailabilityOf(action->objectName(), state);
        action->setEnabled(availability.enabled);
        action->setToolTip(availability.enabled ? action->text()
                                                : action->text() + u'\n' + availability.why);
    }
    // Queued so the editor opens after the current handler has returned rather than from inside
    // it.
    if (keptEdit_ && editing)
        QMetaObject::invokeMethod(this, &TMainForm::ReopenKeptEdit, Qt::QueuedConnection);
}

void TMainForm::PlanningFailed()
{
    const QString text = Localize(
        QStringLiteral("qr0761"),
        QStringLiteral("Поток исполнения задач остановлен из-за ошибки, планирование выключено. "
                       "Подробности в журнале."));
    // The text stays in the status panel after the box closes, until a click on a row replaces it.
    statusPanel_->setText(text);
    TMessageBoxes::ShowError(this, windowTitle(), text);
}

void TMainForm::ShowContextMenu(const QPoint& position)
{
    // The menu is chosen at each request, so it reflects the lock and planning state at that
    // moment.
    QMenu* menu = EditingAvailable() ? popupMenu1_ : popupMenu2_;
    menu->popup(tasksListView_->viewport()->mapToGlobal(position));
}

void TMainForm::ShowStatus()
{
    // Cleared first so that with no selection the panel stays empty; otherwise it shows the
    // selected task's report path.
    statusPanel_->clear();
    if (const TLaunchTask* task = SelectedTask())
        statusPanel_->setText(task->path);
}

TaskRow* TMainForm::AddTaskRow(TLaunchTask* task)
{
    // The row is not in the list yet; the caller adds it, and the list then owns it.
    auto* row = new TaskRow;
    FillTaskRow(row, task);
    WriteLog(QStringLiteral("%1: %2 (%3)")
                 .arg(Text("qr0670", "Добавлена задача"), task->path, row->text(2)));
    return row;
}

void TMainForm::SyncRows()
{
    const TLaunchTasksList& tasks = planner_.Tasks();
    // Fast path: when row i is already the row of task i for every i, nothing moved and the
    // selection and scroll position stay untouched.
    bool inPlace = tasks.Count() == tasksListView_->topLevelItemCount();
    for (int i = 0; inPlace && i < tasks.Count(); ++i)
        inPlace = tasksListView_->topLevelItem(i) == RowOf(tasks.Items(i));
    if (inPlace)
        return;
    // Rows that stay keep what they show; the list is laid out anew around them.
    const QList<QTreeWidgetItem*> selected = tasksListView_->selectedItems();
    QTreeWidgetItem* selectedRow = selected.isEmpty() ? nullptr : selected.first();
    QHash<const TLaunchTask*, TaskRow*> kept;
    kept.reserve(tasks.Count());
    QList<QTreeWidgetItem*> rows;
    rows.reserve(tasks.Count());
    for (int i = 0; i < tasks.Count(); ++i) {
        TLaunchTask* task = tasks.Items(i);
        // take removes the task's entry, so after the loop rowOfTask_ holds only the rows of tasks
        // no longer in the Planner. Example: rows A, B, C with B removed; A and C are taken and
        // reused, and B's row is what is left.
        TaskRow* row = rowOfTask_.take(task);
        if (!row)
            row = AddTaskRow(task);
        kept.insert(task, row);
        rows << row;
    }
    // Detaches every row without deleting it; the kept ones go back below in the Planner's order.
    tasksListView_->invisibleRootItem()->takeChildren();
    // What is left are the rows of tasks that went.
    for (TaskRow* gone : std::as_const(rowOfTask_)) {
        // A deleted row must not be reselected afterwards.
        if (gone == selectedRow)
            selectedRow = nullptr;
        delete gone;
    }
    rowOfTask_ = std::move(kept);
    tasksListView_->addTopLevelItems(rows);
    // The selection survives only when its task is still in the list.
    if (selectedRow)
        tasksListView_->setCurrentItem(selectedRow);
}

void TMainForm::ShowTaskStatus(TLaunchTask* task)
{
    // A task without a row is ignored.
    if (TaskRow* row = RowOf(task))
        ShowRunColumns(task, row);
}

void TMainForm::ShowRunColumns(const TLaunchTask* task, TaskRow* row)
{
    row->ShowRunStatus(task->RunStatus());
    // A lastrun of zero means the task never ran, and the third column keeps what it shows.
    if (const TDateTime lastrun = task->lastrun; lastrun != 0)
        ShowLastRun(row, lastrun);
}

// Used both for new rows and, after an edit, for a row that already existed.
void TMainForm::FillTaskRow(TaskRow* row, TLaunchTask* task)
{
    row->setText(0, task->Name());
    row->setText(1, ReportText(*task, environment_.programFolder));
    for (const int column : {0, 1})
        row->setToolTip(column, row->text(column));
    row->setText(2, NeverRunText);
    // Cleared along with the text reset; otherwise ShowLastRun would find the same lastrun already
    // recorded and leave the never-run text in place.
    row->setData(2, ShownRunRole, QVariant());
    row->setData(0, TaskRole, QVariant::fromValue(static_cast<void*>(task)));
    // An edit keeps the task's runs: both run columns go on showing the last one.
    ShowRunColumns(task, row);
}

void TMainForm::ShowLastRun(QTreeWidgetItem* row, TDateTime lastrun)
{
    // A timer tick with an unchanged lastrun returns here without formatting a time; a zero
    // lastrun never gets this far, because ShowRunColumns skips it.
    if (row->data(2, ShownRunRole).toDouble() == lastrun)
        return;
    const QString text = DateTimeToStr(lastrun);
    // The text is rewritten only when the formatted time differs from what the column shows.
    if (row->text(2) != text)
        row->setText(2, text);
    row->setData(2, ShownRunRole, lastrun);
}

int TMainForm::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = tasksListView_->selectedItems();
    // -1 when nothing is selected; with single selection there is at most one selected row.
    return selected.isEmpty() ? -1 : tasksListView_->indexOfTopLevelItem(selected.first());
}

TLaunchTask* TMainForm::SelectedTask() const
{
    const QList<QTreeWidgetItem*> selected = tasksListView_->selectedItems();
    // Null when nothing is selected; otherwise the pointer stored in column 0 by FillTaskRow.
    return selected.isEmpty()
               ? nullptr
               : static_cast<TLaunchTask*>(selected.first()->data(0, TaskRole).value<void*>());
}
