/*
 * The template designer's main window: it builds a tabbed centre (the layout canvas and its XML
 * text) with docks for checks, properties, data and structure, then fills the menus and toolbar
 * with actions. All of these share one DesignerEditor, which holds the document, the selection and
 * the undo history; most actions build a command from the document and the selection and hand it
 * to editor_.Push. The editor's Changed signal drives the rest: it refreshes the XML tab, restarts
 * a short timer for the checks and starts the autosave timer. File handling keeps a fixed order:
 * the document is set, Watch records the bytes on disk, and only then is a left autosave copy
 * offered. That same record lets FileChanged tell another program's write from bytes already
 * known.
 */
#include "DesignerWindow.h"

#include "AtomicFile.h"
#include "DesignerPreview.h"
#include "EditCommand.h"
#include "ObjectXml.h"
#include "PageSetupDialog.h"
#include "PropertiesPanel.h"
#include "ReportError.h"
#include "TemplateArrange.h"
#include "TemplateChecks.h"
#include "TemplateFile.h"
#include "TemplateSchema.h"
#include "TfrxResources.h"
#include "ToolButtonDrag.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The clipboard's type for objects of ours; the same XML goes as plain text.
const QString ObjectsMime = QStringLiteral("application/x-taskvane-objects+xml");

// The filter for both file dialogs, which open at the current file name.
QString Filter()
{
    return Localize(QStringLiteral("qr1373"),
                    QStringLiteral("Шаблоны отчётов (*.fr3 *.xml);;Все файлы (*)"));
}

} // namespace

// Restoring a left copy and reloading a changed file ask through the askRestore_ and askReload_
// members; by default each shows a Yes/No question and counts only Yes.
DesignerWindow::DesignerWindow(QWidget* parent, const QString& autosaveFolder)
    : QMainWindow(parent), autosave_(autosaveFolder)
{
    askRestore_ = [this](const QString& text) {
        return QMessageBox::question(this, windowTitle(), text) == QMessageBox::Yes;
    };
    askReload_ = [this](const QString& text) {
        return QMessageBox::question(this, windowTitle(), text) == QMessageBox::Yes;
    };
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &DesignerWindow::FileChanged);
    // The autosave timer is not single-shot: once a change starts it, it fires every minute. The
    // Changed handler starts it only when it is idle, so a stream of edits never pushes the next
    // write further away.
    autosaveDue_.setInterval(60'000);
    connect(&autosaveDue_, &QTimer::timeout, this, &DesignerWindow::Autosave);
    // The scene and the view share editor_; the destructor deletes them itself before editor_
    // goes.
    scene_ = new DesignerScene(editor_, this);
    view_ = new DesignerView(editor_, *scene_, this);
    // The XML page: the editable text with a hidden error line under it, which ApplyXml fills and
    // ShowXml hides.
    xml_ = new QPlainTextEdit(this);
    xml_->setLineWrapMode(QPlainTextEdit::NoWrap);
    xml_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    xmlError_ = new QLabel(this);
    xmlError_->setStyleSheet(QStringLiteral("color: #b00000"));
    xmlError_->hide();
    auto* xmlPage = new QWidget(this);
    auto* xmlLayout = new QVBoxLayout(xmlPage);
    xmlLayout->setContentsMargins(0, 0, 0, 0);
    xmlLayout->addWidget(xml_);
    xmlLayout->addWidget(xmlError_);
    // The layout tab is index 0 and the XML tab index 1; the code tests these numbers throughout,
    // so the order of addTab matters.
    tabs_ = new QTabWidget(this);
    tabs_->addTab(view_, Localize(QStringLiteral("qr1374"), QStringLiteral("Макет")));
    tabs_->addTab(xmlPage, QStringLiteral("XML"));
    setCentralWidget(tabs_);
    // Leaving the XML tab takes its text into the design, unless it does not parse.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        // If ApplyXml refuses the text, the switch back to tab 1 fires this handler again and
        // calls ShowXml, which keeps the typed text because it is still modified; the error line
        // stays visible.
        if (index == 0 && xml_->document()->isModified() && !ApplyXml())
            tabs_->setCurrentIndex(1);
        else if (index == 1)
            ShowXml();
    });

    // The check list sits docked at the bottom, starting 110 pixels high.
    checks_ = new QListWidget(this);
    auto* checksDock =
        new QDockWidget(Localize(QStringLiteral("qr1375"), QStringLiteral("Проверка")), this);
    checksDock->setObjectName(QStringLiteral("checks"));
    checksDock->setWidget(checks_);
    addDockWidget(Qt::BottomDockWidgetArea, checksDock);
    resizeDocks({checksDock}, {110}, Qt::Vertical);
    // ShowChecks stores each entry's element as a raw pointer. An entry with no element, or one
    // cleared after a change, does nothing; otherwise the layout is shown, the element is selected
    // and it is scrolled into view.
    connect(checks_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        auto* element = static_cast<TXmlNode*>(item->data(Qt::UserRole).value<void*>());
        if (!element)
            return;
        tabs_->setCurrentIndex(0);
        editor_.Select({element});
        view_->ensureVisible(scene_->ObjectBox(*element));
    });
    // A single click also counts as activation, so the element is shown without a double click or
    // Enter.
    connect(checks_, &QListWidget::itemClicked, checks_, &QListWidget::itemActivated);

    auto* propertiesDock =
        new QDockWidget(Localize(QStringLiteral("qr1465"), QStringLiteral("Свойства")), this);
    propertiesDock->setObjectName(QStringLiteral("properties"));
    // The properties panel scrolls inside its dock and stretches to the dock's width.
    auto* scroll = new QScrollArea(propertiesDock);
    scroll->setWidgetResizable(true);
    scroll->setWidget(new PropertiesPanel(editor_, scroll));
    propertiesDock->setWidget(scroll);
    addDockWidget(Qt::RightDockWidgetArea, propertiesDock);

    auto* dataDock =
        new QDockWidget(Localize(QStringLiteral("qr1489"), QStringLiteral("Данные")), this);
    dataDock->setObjectName(QStringLiteral("data"));
    data_ = new DataPanel(editor_, dataDock);
    dataDock->setWidget(data_);
    addDockWidget(Qt::LeftDockWidgetArea, dataDock);
    // A trial run in the data panel runs the checks again; their column lookups ask data_ for the
    // columns it knows.
    connect(data_, &DataPanel::TrialShown, this, &DesignerWindow::ShowChecks);

    auto* structureDock =
        new QDockWidget(Localize(QStringLiteral("qr1501"), QStringLiteral("Структура")), this);
    structureDock->setObjectName(QStringLiteral("structure"));
    structure_ = new StructurePanel(editor_, structureDock);
    structureDock->setWidget(structure_);
    addDockWidget(Qt::LeftDockWidgetArea, structureDock);
    // The data and structure docks share one place as tabs, with the data tab in front.
    tabifyDockWidget(dataDock, structureDock);
    dataDock->raise();
    connect(structure_, &StructurePanel::Picked, this, [this](TXmlNode* element) {
        tabs_->setCurrentIndex(0);
        // Only objects have a box to scroll to; for a band or a page, the layout tab is just
        // brought forward.
        if (IsObjectElement(*element))
            view_->ensureVisible(scene_->ObjectBox(*element));
    });

    // MakeActions adds its shortcuts to view_ and reads the editor's grid settings, so it must run
    // after the view exists.
    MakeActions();
    // The text and the checks of a large template take longer than a frame
    // of a drag: the text is written while its tab is shown, the checks once
    // the edits pause.
    checksDue_.setSingleShot(true);
    // Each change restarts this timer, so the checks run 250 ms after the last change of a burst.
    // A drag that changes the document every frame runs them only once, after it stops.
    checksDue_.setInterval(250);
    connect(&checksDue_, &QTimer::timeout, this, &DesignerWindow::ShowChecks);
    connect(&editor_, &DesignerEditor::Changed, this, [this] {
        if (tabs_->currentIndex() == 1)
            ShowXml();
        checksDue_.start();
        // Until then the entries name elements the change may have taken away.
        for (int row = 0; row < checks_->count(); ++row)
            checks_->item(row)->setData(Qt::UserRole, QVariant());
        if (!autosaveDue_.isActive())
            autosaveDue_.start();
    });
    // A replaced document refreshes the text, the checks and the title at once, without waiting
    // for the timer.
    connect(&editor_, &DesignerEditor::DocumentReplaced, this, [this] {
        ShowXml();
        ShowChecks();
        UpdateTitle();
    });
    // The title's asterisk follows the history's clean state.
    connect(&editor_.History(), &QUndoStack::cleanChanged, this, &DesignerWindow::UpdateTitle);
    // These first calls show the empty document the window starts with.
    ShowXml();
    ShowChecks();
    UpdateTitle();
    resize(1100, 800);
}

DesignerWindow::~DesignerWindow()
{
    // The views go before the editor they show, and the end of its history
    // is no change to show.
    editor_.History().disconnect(this);
    // After these disconnects, no Changed or cleanChanged signal reaches the window's handlers
    // while its parts are torn down. The explicit deletes run before the editor_ member is
    // destroyed, whereas Qt child widgets would be destroyed only in the base class destructor,
    // after the members.
    editor_.disconnect(this);
    delete data_;
    delete structure_;
    delete view_;
    delete scene_;
}

// The resolver goes to the data panel and is also kept, with the limits, for Preview; Preview uses
// them only when it creates its window.
void DesignerWindow::SetDatabases(const QStringList& names, TConnectionResolver resolve,
                                  const TReportLimits& limits)
{
    data_->SetConnections(names, resolve);
    resolve_ = std::move(resolve);
    limits_ = limits;
}

// The preview window is made once and then reused; each call renders the current template into it.
// A ReportError from rendering is shown inside the preview instead of escaping, and the window is
// shown and raised either way.
DesignerPreview* DesignerWindow::Preview()
{
    if (!preview_) {
        preview_ = new DesignerPreview(resolve_, limits_, this);
        preview_->setWindowFlag(Qt::Window);
        preview_->setAttribute(Qt::WA_DeleteOnClose);
    }
    try {
        preview_->Show(editor_.Document().Template());
    } catch (const ReportError& error) {
        preview_->ShowProblem(error.Message());
    }
    preview_->show();
    preview_->raise();
    return preview_;
}

QString DesignerWindow::DefaultAutosaveFolder()
{
    // A folder named autosave under the application's writable local data location.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("autosave"));
}

void DesignerWindow::Autosave()
{
    // A clean history means the document matches what was last loaded or saved, so any copy is
    // removed. Otherwise the XML is written under the current name, which is empty for a new
    // template. Because this runs from a timer, errors go to the status bar.
    try {
        if (editor_.History().isClean())
            autosave_.Remove(fileName_);
        else
            autosave_.Write(fileName_, editor_.Document().Xml());
    } catch (const ReportError& error) {
        statusBar()->showMessage(error.Message());
    }
}

void DesignerWindow::OfferLeftCopy()
{
    // This looks for a copy left under fileName_. Declining deletes the copy. Accepting replaces
    // the document through one command pushed on the editor. A copy that does not parse is skipped
    // without a message.
    const std::optional<QByteArray> left = autosave_.Left(fileName_);
    if (!left)
        return;
    const QString question =
        fileName_.isEmpty()
            ? Localize(QStringLiteral("qr1460"),
                       QStringLiteral("Осталась несохранённая копия нового шаблона. Вернуть её?"))
            : Localize(QStringLiteral("qr1461"),
                       QStringLiteral("Осталась несохранённая копия шаблона %1 с изменениями, "
                                      "которые не были сохранены. Вернуть их?"))
                  .arg(QDir::toNativeSeparators(fileName_));
    if (!askRestore_(question)) {
        autosave_.Remove(fileName_);
        return;
    }
    std::variant<TCommand, TXmlError> restored = ReplaceXml(editor_.Document(), *left);
    if (TCommand* command = std::get_if<TCommand>(&restored))
        editor_.Push(std::move(*command));
}

void DesignerWindow::Watch(const QByteArray& contents)
{
    // The bytes kept here let FileChanged ignore notifications whose content is already known. The
    // watcher then follows only fileName_, or nothing when the name is empty.
    onDisk_ = contents;
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    if (!fileName_.isEmpty())
        watcher_.addPath(fileName_);
}

void DesignerWindow::FileChanged()
{
    // A file replaced whole (as editors and this window save) is watched anew.
    if (!watcher_.files().contains(fileName_) && QFileInfo::exists(fileName_))
        watcher_.addPath(fileName_);
    // A file that cannot be read, or whose content equals the last known bytes, is ignored.
    QFile file(fileName_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray contents = file.readAll();
    if (contents == onDisk_)
        return;
    // The new bytes are recorded before the question, so declining does not bring up the same
    // question for the same content again.
    onDisk_ = contents;
    if (!askReload_(Localize(QStringLiteral("qr1462"),
                             QStringLiteral("Шаблон %1 изменён другой программой. Прочитать его "
                                            "заново? Изменения, сделанные здесь, можно будет "
                                            "вернуть отменой."))
                        .arg(QDir::toNativeSeparators(fileName_))))
        return;
    // A text that does not parse is reported with the file name and leaves the document as it is.
    // A valid one replaces the document as a command, and the history is marked clean because the
    // document now matches the file.
    std::variant<TCommand, TXmlError> read = ReplaceXml(editor_.Document(), contents);
    if (const TXmlError* error = std::get_if<TXmlError>(&read)) {
        Fail(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(fileName_), error->message));
        return;
    }
    editor_.Push(std::get<TCommand>(std::move(read)));
    editor_.History().setClean();
}

void DesignerWindow::MakeActions()
{
    // The File, Edit, Insert, Arrange, Bands, Page and View menus, plus one toolbar, are built in
    // this order.
    QMenu* file = menuBar()->addMenu(Localize(QStringLiteral("qr1376"), QStringLiteral("&Файл")));
    QToolBar* bar = addToolBar(Localize(QStringLiteral("qr1377"), QStringLiteral("Инструменты")));
    bar->setObjectName(QStringLiteral("tools"));
    // This helper makes a menu action, sets its shortcut and connects slot with this as context,
    // so the slot stops once the window is gone. It returns the action so that callers can add it
    // to toolbars or set its shortcut context.
    const auto add = [this](QMenu* menu, const QString& text, const QKeySequence& keys,
                            auto&& slot) {
        QAction* action = menu->addAction(text);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(file, Localize(QStringLiteral("qr1378"), QStringLiteral("&Создать")), QKeySequence::New,
        [this] {
            // Once the user agrees, the old copy is removed, the name is cleared and watching
            // stops, and only then does the empty document replace the current one.
            if (MayDiscard()) {
                autosave_.Remove(fileName_);
                fileName_.clear();
                Watch({});
                editor_.SetDocument(std::make_unique<TTemplateDocument>());
            }
        });
    add(file, Localize(QStringLiteral("qr1379"), QStringLiteral("&Открыть…")), QKeySequence::Open,
        [this] { OpenAsked(); });
    add(file, Localize(QStringLiteral("qr1380"), QStringLiteral("&Сохранить")), QKeySequence::Save,
        [this] { Save(); });
    add(file, Localize(QStringLiteral("qr1381"), QStringLiteral("Сохранить &как…")),
        QKeySequence::SaveAs, [this] { SaveAsAsked(); });
    file->addSeparator();
    add(file, Localize(QStringLiteral("qr1382"), QStringLiteral("&Выход")), QKeySequence::Quit,
        [this] { close(); });

    QMenu* edit = menuBar()->addMenu(Localize(QStringLiteral("qr1383"), QStringLiteral("&Правка")));
    // The undo and redo actions come from the history stack, so their text and enabled state
    // follow it.
    QAction* undo = editor_.History().createUndoAction(
        this, Localize(QStringLiteral("qr1384"), QStringLiteral("Отменить")));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = editor_.History().createRedoAction(
        this, Localize(QStringLiteral("qr1385"), QStringLiteral("Повторить")));
    redo->setShortcut(QKeySequence::Redo);
    edit->addAction(undo);
    edit->addAction(redo);
    bar->addAction(undo);
    bar->addAction(redo);
    edit->addSeparator();
    // This copies the current selection into a vector for the command functions; it reads the
    // selection when an action fires, not when the action is made.
    const auto selection = [this] {
        return std::vector<TXmlNode*>(editor_.Selection().begin(), editor_.Selection().end());
    };
    // The selection's XML goes on the clipboard twice: under the own MIME type and as plain text.
    // The clipboard takes ownership of mime.
    const auto copy = [selection] {
        const QByteArray xml = CopyObjects(selection());
        auto* mime = new QMimeData;
        mime->setData(ObjectsMime, xml);
        mime->setText(QString::fromUtf8(xml));
        QApplication::clipboard()->setMimeData(mime);
    };
    const auto remove = [this, selection] {
        if (!editor_.Selection().isEmpty())
            editor_.Push(DeleteElements(editor_.Document(), selection()));
    };
    // Cut copies first, while the selected nodes are still in the document, and then deletes them.
    QAction* cut = add(edit, Localize(QStringLiteral("qr1386"), QStringLiteral("Вы&резать")),
                       QKeySequence::Cut, [copy, remove] {
                           copy();
                           remove();
                       });
    QAction* copyAction =
        add(edit, Localize(QStringLiteral("qr1387"), QStringLiteral("&Копировать")),
            QKeySequence::Copy, copy);
    QAction* paste =
        add(edit, Localize(QStringLiteral("qr1388"), QStringLiteral("В&ставить")),
            QKeySequence::Paste, [this] {
                const QMimeData* mime = QApplication::clipboard()->mimeData();
                if (!mime)
                    return;
                // The own MIME type is preferred; otherwise any plain text is tried, such as XML
                // typed elsewhere, and PasteObjects decides whether it parses.
                const QByteArray xml =
                    mime->hasFormat(ObjectsMime) ? mime->data(ObjectsMime) : mime->text().toUtf8();
                // Into the band of the object selected, else the first band of the first page.
                TXmlNode* band =
                    editor_.Selection().isEmpty() ? nullptr : editor_.Selection().front()->Parent();
                // With no page, or no band on the first page, there is nowhere to paste, and
                // nothing happens.
                if (!band) {
                    const std::vector<TXmlNode*> pages = editor_.Document().Pages();
                    const std::vector<TPlacedBand> bands =
                        pages.empty() ? std::vector<TPlacedBand>{} : PlacedBands(*pages.front());
                    if (bands.empty())
                        return;
                    band = bands.front().band;
                }
                std::variant<TCommand, TXmlError> pasted =
                    PasteObjects(editor_.Document(), *band, xml);
                // A parse error shows in the status bar for 5 seconds.
                if (TXmlError* error = std::get_if<TXmlError>(&pasted)) {
                    statusBar()->showMessage(error->message, 5000);
                    return;
                }
                // The new objects are found by comparing the band's children before and after the
                // push. For example, [A, B] before and [A, B, C, D] after selects C and D.
                const std::vector<TXmlNode*> before = band->ChildElements();
                editor_.Push(std::get<TCommand>(std::move(pasted)));
                // What was pasted is selected, to be moved where it belongs.
                QList<TXmlNode*> pastedObjects;
                for (TXmlNode* child : band->ChildElements()) {
                    if (std::ranges::find(before, child) == before.end())
                        pastedObjects << child;
                }
                editor_.Select(pastedObjects);
            });
    QAction* del = add(edit, Localize(QStringLiteral("qr1389"), QStringLiteral("&Удалить")),
                       QKeySequence::Delete, remove);
    QAction* duplicate =
        add(edit, Localize(QStringLiteral("qr1421"), QStringLiteral("&Дублировать")),
            QKeySequence(Qt::CTRL | Qt::Key_D), [this, selection] {
                if (editor_.Selection().isEmpty())
                    return;
                // A copy one grid step lower and to the right, as one step to undo.
                TXmlNode* band = editor_.Selection().front()->Parent();
                // The copies are found the same way as in Paste. The macro makes the paste and the
                // move a single undo step. With a 2.5 mm grid, a copy of an object at (10, 10)
                // lands at (12.5, 12.5).
                const std::vector<TXmlNode*> before = band->ChildElements();
                auto pasted = PasteObjects(editor_.Document(), *band, CopyObjects(selection()));
                editor_.History().beginMacro(
                    Localize(QStringLiteral("qr1422"), QStringLiteral("Дублирование")));
                editor_.Push(std::get<TCommand>(std::move(pasted)));
                std::vector<TXmlNode*> copies;
                for (TXmlNode* child : band->ChildElements()) {
                    if (std::ranges::find(before, child) == before.end())
                        copies.push_back(child);
                }
                const double step = editor_.GridStep();
                editor_.Push(MoveObjects(editor_.Document(), copies, QPointF(step, step)));
                editor_.History().endMacro();
                editor_.Select({copies.begin(), copies.end()});
            });
    QAction* selectAll =
        add(edit, Localize(QStringLiteral("qr1423"), QStringLiteral("Выделить всё в &бэнде")),
            QKeySequence::SelectAll, [this] {
                // The band comes from the first selected object, so with nothing selected there is
                // no band to choose. Only object children are selected; nested bands and other
                // elements are skipped.
                if (editor_.Selection().isEmpty())
                    return;
                QList<TXmlNode*> objects;
                for (TXmlNode* child : editor_.Selection().front()->Parent()->ChildElements()) {
                    if (IsObjectElement(*child))
                        objects << child;
                }
                editor_.Select(objects);
            });
    // These shortcuts act only while the view or one of its children has focus, so Delete, Ctrl+C
    // and the like keep their usual meaning in the XML text and in the panels' fields. Adding the
    // actions to view_ is what lets them fire there.
    for (QAction* action : {cut, copyAction, paste, del, duplicate, selectAll})
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    for (QAction* action : {cut, copyAction, paste, del, duplicate, selectAll})
        view_->addAction(action);

    QMenu* insert =
        menuBar()->addMenu(Localize(QStringLiteral("qr1390"), QStringLiteral("&Вставка")));
    tools_ = new QActionGroup(this);
    // ExclusiveOptional allows at most one tool to be checked and lets the checked one be
    // unchecked, which leaves no tool.
    tools_->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const std::pair<QString, QString> kinds[] = {
        {QStringLiteral("Text"), Localize(QStringLiteral("qr1391"), QStringLiteral("Текст"))},
        {QStringLiteral("Line"), Localize(QStringLiteral("qr1392"), QStringLiteral("Линия"))},
        {QStringLiteral("Shape"), Localize(QStringLiteral("qr1393"), QStringLiteral("Рамка"))},
        {QStringLiteral("Picture"), Localize(QStringLiteral("qr1394"), QStringLiteral("Рисунок"))},
        {QStringLiteral("Chart"), Localize(QStringLiteral("qr1494"), QStringLiteral("Диаграмма"))},
    };
    for (const auto& [kind, text] : kinds) {
        QAction* tool = insert->addAction(text);
        tool->setCheckable(true);
        tool->setData(kind);
        tools_->addAction(tool);
        bar->addAction(tool);
        // The button can also be dragged with its kind; the view inserts that kind where the tool
        // is dropped.
        new ToolButtonDrag(*bar->widgetForAction(tool), kind);
        connect(tool, &QAction::toggled, this, [this, tool](bool on) {
            // Unchecking passes an empty kind, which the view takes as no tool.
            view_->SetInsertTool(on ? tool->data().toString() : QString());
        });
    }
    // After an insert, the view reports that it is done; unchecking the tool then sends
    // toggled(false), which clears the view's tool.
    connect(view_, &DesignerView::InsertToolDone, this, [this] {
        if (QAction* checked = tools_->checkedAction())
            checked->setChecked(false);
    });

    QMenu* arrange =
        menuBar()->addMenu(Localize(QStringLiteral("qr1395"), QStringLiteral("&Расположение")));
    MakeArrangeActions(arrange);
    // Each arrange step acts only when two or more objects are selected; make receives the
    // document and the selection and returns the command to push.
    const auto arrangeStep = [this, arrange, selection](const QString& text, auto&& make) {
        QAction* action = arrange->addAction(text);
        connect(action, &QAction::triggered, this, [this, selection, make] {
            if (editor_.Selection().size() > 1)
                editor_.Push(make(editor_.Document(), selection()));
        });
    };
    const std::pair<TAlignment, QString> alignments[] = {
        {TAlignment::Left,
         Localize(QStringLiteral("qr1424"), QStringLiteral("Выровнять по левому краю"))},
        {TAlignment::Right,
         Localize(QStringLiteral("qr1425"), QStringLiteral("Выровнять по правому краю"))},
        {TAlignment::Top,
         Localize(QStringLiteral("qr1426"), QStringLiteral("Выровнять по верхнему краю"))},
        {TAlignment::Bottom,
         Localize(QStringLiteral("qr1427"), QStringLiteral("Выровнять по нижнему краю"))},
        {TAlignment::HorizontalCentres,
         Localize(QStringLiteral("qr1428"), QStringLiteral("Выровнять центры по горизонтали"))},
        {TAlignment::VerticalCentres,
         Localize(QStringLiteral("qr1429"), QStringLiteral("Выровнять центры по вертикали"))},
    };
    for (const auto& [alignment, text] : alignments)
        arrangeStep(text,
                    [alignment = alignment](TTemplateDocument& d, const std::vector<TXmlNode*>& o) {
                        return AlignObjects(d, o, alignment);
                    });
    arrange->addSeparator();
    // Each orientation gives one same-size action and one distribute action: Horizontal works on
    // widths and Vertical on heights.
    for (const Qt::Orientation across : {Qt::Horizontal, Qt::Vertical}) {
        const bool horizontal = across == Qt::Horizontal;
        arrangeStep(horizontal
                        ? Localize(QStringLiteral("qr1430"), QStringLiteral("Одинаковая ширина"))
                        : Localize(QStringLiteral("qr1431"), QStringLiteral("Одинаковая высота")),
                    [across](TTemplateDocument& d, const std::vector<TXmlNode*>& o) {
                        return SameSize(d, o, across);
                    });
        arrangeStep(
            horizontal
                ? Localize(QStringLiteral("qr1432"), QStringLiteral("Распределить по горизонтали"))
                : Localize(QStringLiteral("qr1433"), QStringLiteral("Распределить по вертикали")),
            [across](TTemplateDocument& d, const std::vector<TXmlNode*>& o) {
                return DistributeObjects(d, o, across);
            });
    }

    MakeBandActions(
        menuBar()->addMenu(Localize(QStringLiteral("qr1434"), QStringLiteral("&Бэнды"))));

    QMenu* page =
        menuBar()->addMenu(Localize(QStringLiteral("qr1396"), QStringLiteral("&Страница")));
    // Page setup edits only the first page; a cancelled dialog changes nothing.
    add(page, Localize(QStringLiteral("qr1459"), QStringLiteral("&Параметры страницы…")),
        QKeySequence(), [this] {
            const std::vector<TXmlNode*> pages = editor_.Document().Pages();
            if (pages.empty())
                return;
            PageSetupDialog dialog(PageGeometry(*pages.front()), this);
            if (dialog.exec() == QDialog::Accepted)
                editor_.Push(
                    SetPageGeometry(editor_.Document(), *pages.front(), dialog.Geometry()));
        });
    // Orientation also applies to the first page only, and does nothing when there is no page.
    const auto orient = [this](bool landscape) {
        const std::vector<TXmlNode*> pages = editor_.Document().Pages();
        if (!pages.empty())
            editor_.Push(SetOrientation(editor_.Document(), *pages.front(), landscape));
    };
    add(page, Localize(QStringLiteral("qr1397"), QStringLiteral("&Книжная")), QKeySequence(),
        [orient] { orient(false); });
    add(page, Localize(QStringLiteral("qr1398"), QStringLiteral("&Альбомная")), QKeySequence(),
        [orient] { orient(true); });

    QMenu* viewMenu =
        menuBar()->addMenu(Localize(QStringLiteral("qr1399"), QStringLiteral("&Вид")));
    bar->addSeparator();
    // Each step multiplies or divides the zoom by 1.25: from 1, zooming in gives 1.25 and then
    // 1.5625, and one zoom out from 1.25 returns to 1.
    QAction* zoomIn = add(viewMenu, Localize(QStringLiteral("qr1400"), QStringLiteral("&Крупнее")),
                          QKeySequence::ZoomIn, [this] { view_->SetZoom(view_->Zoom() * 1.25); });
    QAction* zoomOut = add(viewMenu, Localize(QStringLiteral("qr1401"), QStringLiteral("&Мельче")),
                           QKeySequence::ZoomOut, [this] { view_->SetZoom(view_->Zoom() / 1.25); });
    QAction* fitWidth =
        add(viewMenu, Localize(QStringLiteral("qr1402"), QStringLiteral("По &ширине")),
            QKeySequence(Qt::CTRL | Qt::Key_2), [this] { view_->FitWidth(); });
    QAction* fitPage =
        add(viewMenu, Localize(QStringLiteral("qr1403"), QStringLiteral("Страница &целиком")),
            QKeySequence(Qt::CTRL | Qt::Key_3), [this] { view_->FitPage(); });
    for (QAction* action : {zoomIn, zoomOut, fitWidth, fitPage})
        bar->addAction(action);
    viewMenu->addSeparator();
    QAction* preview =
        add(viewMenu, Localize(QStringLiteral("qr1492"), QStringLiteral("&Просмотр отчёта")),
            QKeySequence(Qt::CTRL | Qt::Key_P), [this] { Preview(); });
    bar->addAction(preview);
    viewMenu->addSeparator();
    QAction* grid = viewMenu->addAction(
        Localize(QStringLiteral("qr1404"), QStringLiteral("&Сетка и привязка к ней")));
    grid->setCheckable(true);
    grid->setChecked(editor_.GridOn());
    grid->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    bar->addAction(grid);
    auto* step = new QDoubleSpinBox(this);
    step->setObjectName(QStringLiteral("gridStep"));
    // The grid step runs from 0.5 to 20 mm in steps of 0.5.
    step->setRange(0.5, 20);
    step->setSingleStep(0.5);
    step->setDecimals(1);
    step->setSuffix(Localize(QStringLiteral("qr1405"), QStringLiteral(" мм")));
    step->setValue(editor_.GridStep());
    step->setToolTip(Localize(QStringLiteral("qr1406"),
                              QStringLiteral("Шаг сетки; Alt при перетаскивании — без привязки")));
    bar->addWidget(step);
    // Both controls send the step and the on state together, so the editor always receives the
    // step shown and whether the grid box is checked.
    connect(grid, &QAction::toggled, this,
            [this, step](bool on) { editor_.SetGrid(step->value(), on); });
    connect(step, &QDoubleSpinBox::valueChanged, this,
            [this, grid](double value) { editor_.SetGrid(value, grid->isChecked()); });
    // Ctrl+Enter takes the XML text in without leaving its tab.
    add(viewMenu, Localize(QStringLiteral("qr1407"), QStringLiteral("Применить &XML")),
        QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { ApplyXml(); });
}

// Three kinds of nudge times four arrows give twelve actions, one menu section per kind, followed
// by the lock toggle.
void DesignerWindow::MakeArrangeActions(QMenu* menu)
{
    // Arrows move by a grid step, Ctrl+arrows by 0.1 mm, Shift+arrows resize by a step.
    const struct {
        Qt::Key key;
        QPointF direction;
        QString word;
    } arrows[] = {
        {Qt::Key_Left, {-1, 0}, Localize(QStringLiteral("qr1408"), QStringLiteral("влево"))},
        {Qt::Key_Right, {1, 0}, Localize(QStringLiteral("qr1409"), QStringLiteral("вправо"))},
        {Qt::Key_Up, {0, -1}, Localize(QStringLiteral("qr1410"), QStringLiteral("вверх"))},
        {Qt::Key_Down, {0, 1}, Localize(QStringLiteral("qr1411"), QStringLiteral("вниз"))},
    };
    const struct {
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool fine;
        bool resize;
    } kinds[] = {
        {Qt::NoModifier,
         Localize(QStringLiteral("qr1412"), QStringLiteral("Сдвинуть на шаг сетки %1")), false,
         false},
        {Qt::ControlModifier,
         Localize(QStringLiteral("qr1413"), QStringLiteral("Сдвинуть на 0,1 мм %1")), true, false},
        {Qt::ShiftModifier,
         Localize(QStringLiteral("qr1414"), QStringLiteral("Изменить размер на шаг сетки %1")),
         false, true},
    };
    for (const auto& kind : kinds) {
        for (const auto& arrow : arrows) {
            QAction* action = menu->addAction(kind.text.arg(arrow.word));
            action->setShortcut(QKeySequence(kind.modifiers | arrow.key));
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            view_->addAction(action);
            connect(action, &QAction::triggered, this,
                    [this, direction = arrow.direction, fine = kind.fine, resize = kind.resize] {
                        // The direction is a unit vector. Ctrl+Left gives (-0.1, 0); Shift+Down on
                        // a 2.5 mm grid adds 2.5 to the height.
                        Nudge(direction * (fine ? 0.1 : editor_.GridStep()), resize);
                    });
        }
        menu->addSeparator();
    }
    QAction* lock =
        menu->addAction(Localize(QStringLiteral("qr1500"), QStringLiteral("&Закрепить на месте")));
    lock->setObjectName(QStringLiteral("lock"));
    lock->setCheckable(true);
    lock->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    // The lock is checked only when something is selected and none of it is unlocked, and it is
    // disabled when nothing is selected. It is updated on both selection and document changes, so
    // it follows undo as well.
    const auto showLocked = [this, lock] {
        const QList<TXmlNode*>& selection = editor_.Selection();
        lock->setEnabled(!selection.isEmpty());
        lock->setChecked(!selection.isEmpty() && Unlocked(selection).empty());
    };
    connect(&editor_, &DesignerEditor::SelectionChanged, lock, showLocked);
    connect(&editor_, &DesignerEditor::Changed, lock, showLocked);
    showLocked();
    // The trigger carries the new checked state: checking sets Locked to true on every selected
    // object, and unchecking passes no value for the attribute.
    connect(lock, &QAction::triggered, this, [this](bool locked) {
        editor_.Push(SetAttribute(editor_.Document(),
                                  {editor_.Selection().begin(), editor_.Selection().end()},
                                  QStringLiteral("Locked"),
                                  locked ? std::optional(QStringLiteral("true")) : std::nullopt));
    });
}

void DesignerWindow::MakeBandActions(QMenu* menu)
{
    // Bands of the page go to the first page; the others into the band last clicked.
    const std::pair<QString, QString> pageBands[] = {
        {QStringLiteral("PageHeader"),
         Localize(QStringLiteral("qr1435"), QStringLiteral("Заголовок страницы"))},
        {QStringLiteral("ColumnHeader"),
         Localize(QStringLiteral("qr1436"), QStringLiteral("Заголовок колонок"))},
        {QStringLiteral("Band"), Localize(QStringLiteral("qr1437"), QStringLiteral("Бэнд"))},
        {QStringLiteral("Data"), Localize(QStringLiteral("qr1438"), QStringLiteral("Бэнд данных"))},
        {QStringLiteral("ColumnFooter"),
         Localize(QStringLiteral("qr1439"), QStringLiteral("Подвал колонок"))},
        {QStringLiteral("PageFooter"),
         Localize(QStringLiteral("qr1440"), QStringLiteral("Подвал страницы"))},
    };
    for (const auto& [kind, text] : pageBands) {
        QAction* action = menu->addAction(text);
        // The object name is "add" followed by the kind, for example addPageHeader.
        action->setObjectName(QStringLiteral("add") + kind);
        connect(action, &QAction::triggered, this, [this, kind = kind] {
            const std::vector<TXmlNode*> pages = editor_.Document().Pages();
            if (!pages.empty())
                AddBandTo(*pages.front(), kind);
        });
    }
    menu->addSeparator();
    const std::pair<QString, QString> innerBands[] = {
        {QStringLiteral("Child"),
         Localize(QStringLiteral("qr1441"), QStringLiteral("Дочерний бэнд к выбранному"))},
        {QStringLiteral("Header"),
         Localize(QStringLiteral("qr1442"), QStringLiteral("Заголовок бэнда данных"))},
        {QStringLiteral("Group"),
         Localize(QStringLiteral("qr1443"), QStringLiteral("Группа в бэнде данных"))},
        {QStringLiteral("Detail"),
         Localize(QStringLiteral("qr1444"), QStringLiteral("Подчинённый бэнд данных"))},
        {QStringLiteral("Footer"),
         Localize(QStringLiteral("qr1445"), QStringLiteral("Подвал бэнда данных"))},
        {QStringLiteral("GroupFooter"),
         Localize(QStringLiteral("qr1495"), QStringLiteral("Подвал выбранной группы"))},
    };
    for (const auto& [kind, text] : innerBands) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QStringLiteral("add") + kind);
        connect(action, &QAction::triggered, this, [this, kind = kind] {
            // These actions work from the band last clicked; with none, they do nothing.
            TXmlNode* band = editor_.CurrentBand();
            if (!band)
                return;
            if (kind == u"Child") {
                // A child band is not added to a band that is itself a Child.
                if (!band->IsElement(u"Child"))
                    AddBandTo(*band, kind);
                return;
            }
            if (kind == u"GroupFooter") {
                // A group footer is added only when the current band sits directly in a Group; it
                // becomes that group's Footer.
                if (band->Parent()->IsElement(u"Group"))
                    AddBandTo(*band->Parent(), QStringLiteral("Footer"));
                return;
            }
            // The data band the clicked band belongs to: itself, or its header or footer's.
            TXmlNode* dataBand = band;
            // The walk goes up through the parents until it reaches a Data element: a Header
            // inside a Data band leads to that Data band. A Detail is added there as a nested Data
            // band; without a Data ancestor, nothing is added.
            while (dataBand && !dataBand->IsElement(u"Data"))
                dataBand = dataBand->Parent();
            if (dataBand)
                AddBandTo(*dataBand, kind == u"Detail" ? QStringLiteral("Data") : kind);
        });
    }
    menu->addSeparator();
    // Like the File menu helper, but these shortcuts act only while the view has focus.
    const auto add = [this, menu](const QString& text, const QKeySequence& keys, auto&& slot) {
        QAction* action = menu->addAction(text);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        view_->addAction(action);
        connect(action, &QAction::triggered, this, slot);
    };
    add(Localize(QStringLiteral("qr1446"), QStringLiteral("Поднять бэнд")),
        QKeySequence(Qt::ALT | Qt::Key_Up), [this] {
            if (editor_.CurrentBand())
                editor_.Push(MoveBand(editor_.Document(), *editor_.CurrentBand(), -1));
        });
    add(Localize(QStringLiteral("qr1447"), QStringLiteral("Опустить бэнд")),
        QKeySequence(Qt::ALT | Qt::Key_Down), [this] {
            if (editor_.CurrentBand())
                editor_.Push(MoveBand(editor_.Document(), *editor_.CurrentBand(), 1));
        });
    add(Localize(QStringLiteral("qr1448"), QStringLiteral("Удалить бэнд")),
        QKeySequence(Qt::SHIFT | Qt::Key_Delete), [this] {
            if (TXmlNode* band = editor_.CurrentBand()) {
                // A group goes with its header or footer.
                TXmlNode* removed = band->Parent()->IsElement(u"Group") ? band->Parent() : band;
                editor_.Push(DeleteElements(editor_.Document(), {removed}));
            }
        });
}

// This builds the new element with a height of 10, or, for a group, with an empty Field attribute
// and a Header of that height; a data band also gets RowCount 1. The command inserts it under
// owner, and the new band, or a group's header, becomes the current band so the inner-band actions
// apply to it next.
void DesignerWindow::AddBandTo(TXmlNode& owner, const QString& kind)
{
    // Each band is made so that the engine reads it; what it still needs
    // (a group's field) the checks name.
    constexpr double Height = 10;
    // Headers, footers and page or column bands are added only when owner has none of that kind: a
    // second PageHeader on the first page does nothing.
    if ((kind == u"Header" || kind == u"Footer" || kind.startsWith(u"Page") ||
         kind.startsWith(u"Column")) &&
        !owner.ChildElements(kind).empty())
        return;
    TXmlNode::Ptr band = TXmlNode::Element(kind);
    if (kind == u"Group") {
        band->SetAttribute(QStringLiteral("Field"), QString());
        TXmlNode::Ptr header = TXmlNode::Element(QStringLiteral("Header"));
        header->SetAttribute(QStringLiteral("Height"), NumberText(Height));
        band->AppendChild(header);
    } else {
        band->SetAttribute(QStringLiteral("Height"), NumberText(Height));
    }
    if (kind == u"Data")
        band->SetAttribute(QStringLiteral("RowCount"), QStringLiteral("1"));
    // The pointer is taken before band is handed to the command. A group has no height of its own,
    // so its header becomes the current band instead.
    TXmlNode* added = kind == u"Group" ? band->ChildElements().front() : band.get();
    editor_.Push(InsertElements(editor_.Document(), owner, {band}));
    editor_.SetCurrentBand(added);
}

void DesignerWindow::Nudge(QPointF delta, bool resize)
{
    // Locked objects stay where they are.
    const std::vector<TXmlNode*> movable = Unlocked(editor_.Selection());
    if (movable.empty())
        return;
    if (!resize) {
        // All movable objects move by the same delta in one command, which is one undo step.
        editor_.Push(MoveObjects(editor_.Document(), movable, delta));
        return;
    }
    std::vector<std::pair<TXmlNode*, QRectF>> boxes;
    for (TXmlNode* object : movable) {
        QRectF box = ObjectRect(*object);
        // A size never drops below zero: an object 3 wide shrunk by 5 ends 0 wide. All the boxes
        // then change in one command.
        box.setWidth(std::max(0.0, box.width() + delta.x()));
        box.setHeight(std::max(0.0, box.height() + delta.y()));
        boxes.emplace_back(object, box);
    }
    editor_.Push(SetObjectRects(editor_.Document(), boxes));
}

void DesignerWindow::ShowXml()
{
    // What the user is typing is not overwritten until taken or refused.
    if (tabs_->currentIndex() == 1 && xml_->document()->isModified())
        return;
    // The text is rebuilt from the whole document and marked unmodified, and any old error line is
    // hidden.
    xml_->setPlainText(QString::fromUtf8(editor_.Document().Xml()));
    xml_->document()->setModified(false);
    xmlError_->hide();
}

bool DesignerWindow::ApplyXml()
{
    // Unmodified text means nothing to apply, which counts as success.
    if (!xml_->document()->isModified())
        return true;
    std::variant<TCommand, TXmlError> replaced =
        ReplaceXml(editor_.Document(), xml_->toPlainText().toUtf8());
    if (const TXmlError* error = std::get_if<TXmlError>(&replaced)) {
        xmlError_->setText(
            Localize(QStringLiteral("qr1415"), QStringLiteral("Строка %1, столбец %2: %3"))
                .arg(error->line)
                .arg(error->column)
                .arg(error->message));
        xmlError_->show();
        const QTextBlock block =
            xml_->document()->findBlockByLineNumber(static_cast<int>(error->line) - 1);
        if (block.isValid()) {
            QTextCursor cursor(block);
            cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor,
                                std::max(0, static_cast<int>(error->column) - 1));
            xml_->setTextCursor(cursor);
        }
        return false;
    }
    // Clearing the modified mark before the push means any refresh the push brings is not held
    // back by ShowXml's check for typed text.
    xml_->document()->setModified(false);
    editor_.Push(std::get<TCommand>(std::move(replaced)));
    return true;
}

void DesignerWindow::ShowChecks()
{
    // The list is rebuilt from scratch; column names are looked up through the data panel. Each
    // entry keeps its element, as an untyped pointer, for the activation handler.
    checks_->clear();
    for (const TCheckEntry& entry : CheckTemplate(editor_.Document(), [this](const QString& name) {
             return data_->KnownColumns(name);
         })) {
        auto* item = new QListWidgetItem(entry.message, checks_);
        item->setData(Qt::UserRole, QVariant::fromValue(const_cast<void*>(
                                        static_cast<const void*>(entry.element))));
    }
}

void DesignerWindow::UpdateTitle()
{
    // The title is the file name, an asterisk when the history is not clean, then the
    // application's name. A new template shows its placeholder name instead of a file name.
    const QString name = fileName_.isEmpty()
                             ? Localize(QStringLiteral("qr1416"), QStringLiteral("Новый шаблон"))
                             : QFileInfo(fileName_).fileName();
    setWindowTitle(
        QStringLiteral("%1%2 — %3")
            .arg(name, editor_.History().isClean() ? QString() : QStringLiteral("*"),
                 Localize(QStringLiteral("qr1417"), QStringLiteral("Дизайнер шаблонов Taskvane"))));
}

bool DesignerWindow::Open(const QString& fileName)
{
    TOpenedTemplate opened;
    QByteArray contents;
    // Reading and parsing can both throw ReportError; on failure, the message is shown and the
    // current document and name stay as they were.
    try {
        contents = ReadWholeFile(fileName);
        opened = ReadTemplateDocument(contents, fileName);
    } catch (const ReportError& error) {
        Fail(error.Message());
        return false;
    }
    // An engine's template is saved in our format, never over the file it came from unasked.
    fileName_ = opened.converted ? QString() : fileName;
    editor_.SetDocument(std::move(opened.document));
    Watch(contents);
    // The left copy is offered only after the opened document is in place, so a restored copy
    // replaces the opened one.
    OfferLeftCopy();
    if (!opened.notes.isEmpty()) {
        // The first note is the message and the rest are its details; the box is not modal and
        // deletes itself when closed.
        auto* box = new QMessageBox(QMessageBox::Information, windowTitle(), opened.notes.first(),
                                    QMessageBox::Ok, this);
        box->setDetailedText(opened.notes.mid(1).join(u'\n'));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    UpdateTitle();
    return true;
}

bool DesignerWindow::SaveAs(const QString& fileName)
{
    // Text being typed in the XML tab is taken in first; if it does not parse, nothing is saved.
    if (!ApplyXml())
        return false;
    try {
        SaveTemplateDocument(editor_.Document(), fileName);
    } catch (const ReportError& error) {
        Fail(error.Message());
        return false;
    }
    // The copy under the old name and then the one under the new name are removed, around the
    // change of name. The saved XML becomes the known bytes, so the watcher's notification for
    // this write is ignored.
    autosave_.Remove(fileName_);
    fileName_ = fileName;
    Watch(editor_.Document().Xml());
    editor_.History().setClean();
    autosave_.Remove(fileName_);
    UpdateTitle();
    return true;
}

bool DesignerWindow::Save()
{
    // An empty name means the template has never been saved, so a file name is asked for.
    return fileName_.isEmpty() ? SaveAsAsked() : SaveAs(fileName_);
}

bool DesignerWindow::SaveAsAsked()
{
    // A cancelled dialog returns an empty name, so the result is false.
    const QString fileName = QFileDialog::getSaveFileName(this, QString(), fileName_, Filter());
    return !fileName.isEmpty() && SaveAs(fileName);
}

void DesignerWindow::OpenAsked()
{
    // The copy is removed once the user has agreed to leave the changes, before the dialog is
    // shown.
    if (!MayDiscard())
        return;
    autosave_.Remove(fileName_);
    const QString fileName = QFileDialog::getOpenFileName(this, QString(), fileName_, Filter());
    if (!fileName.isEmpty())
        Open(fileName);
}

bool DesignerWindow::MayDiscard()
{
    // A clean history needs no question. Save returns Save's own result, which is false when its
    // dialog is cancelled or writing fails; Discard returns true and Cancel returns false.
    if (editor_.History().isClean())
        return true;
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, windowTitle(),
        Localize(QStringLiteral("qr1418"), QStringLiteral("Сохранить изменения шаблона?")),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Save)
        return Save();
    return answer == QMessageBox::Discard;
}

void DesignerWindow::closeEvent(QCloseEvent* event)
{
    // If the user cancels or the save fails, the window stays open.
    if (!MayDiscard()) {
        event->ignore();
        return;
    }
    // Closed on purpose: nothing is left to offer back.
    autosave_.Remove(fileName_);
    event->accept();
}

void DesignerWindow::Fail(const QString& message)
{
    // A modal warning titled with the current window title.
    QMessageBox::warning(this, windowTitle(), message);
}
