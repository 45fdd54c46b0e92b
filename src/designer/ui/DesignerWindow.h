#pragma once

#include "DataPanel.h"
#include "DesignerEditor.h"
#include "DesignerScene.h"
#include "DesignerView.h"
#include "ReportLimits.h"
#include "StructurePanel.h"
#include "TemplateAutosave.h"

#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>

class QActionGroup;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;

// The designer's window: the canvas and the XML of the template on two tabs
// kept in step, the insert tools, the checks beside them, and the file.
class DesignerWindow : public QMainWindow {
    Q_OBJECT

public:
    // autosaveFolder: where copies of unsaved changes are kept.
    explicit DesignerWindow(QWidget* parent = nullptr,
                            const QString& autosaveFolder = DefaultAutosaveFolder());
    ~DesignerWindow() override;

    static QString DefaultAutosaveFolder();
    // Asked whether to take back a copy of unsaved changes left by a designer
    // that ended without saving; the text names the template.
    void SetRestoreQuestion(std::function<bool(const QString&)> ask)
    {
        askRestore_ = std::move(ask);
    }
    // Asked whether to read anew the template open, changed on disk by another program.
    void SetReloadQuestion(std::function<bool(const QString&)> ask) { askReload_ = std::move(ask); }
    // Takes back, if the user wants it, the copy left of the template open
    // (a new one: the copy of a new template), as a step to undo.
    void OfferLeftCopy();
    // Keeps a copy of the unsaved changes (every minute while there are any).
    void Autosave();
    void SetAutosaveInterval(std::chrono::milliseconds interval)
    {
        autosaveDue_.setInterval(interval);
    }

    // False, with the reason shown, when the file cannot be opened.
    bool Open(const QString& fileName);
    // False, with the reason shown, when the file cannot be written.
    bool SaveAs(const QString& fileName);

    DesignerEditor& Editor() { return editor_; }
    DesignerView& View() { return *view_; }
    DataPanel& Data() { return *data_; }
    StructurePanel& Structure() { return *structure_; }
    // The named connections of the settings store and the administrator's
    // limits, for the data panel and the preview.
    void SetDatabases(const QStringList& names, TConnectionResolver resolve,
                      const TReportLimits& limits);
    // The preview window, showing the template as the engine builds it, or
    // why the engine refuses it.
    class DesignerPreview* Preview();
    // The XML tab's text taken into the design; false, with the place of
    // the fault shown and the design unchanged, when it does not parse.
    bool ApplyXml();
    QPlainTextEdit& XmlEdit() { return *xml_; }
    const QLabel& XmlError() const { return *xmlError_; }
    // Brought up to date a moment after the last change.
    QListWidget& Checks() { return *checks_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void MakeActions();
    void MakeArrangeActions(QMenu* menu);
    void MakeBandActions(QMenu* menu);
    // A band of `kind` put into `owner`, made the current band.
    void AddBandTo(TXmlNode& owner, const QString& kind);
    void ShowXml();
    void ShowChecks();
    void UpdateTitle();
    bool Save();
    bool SaveAsAsked();
    void OpenAsked();
    // False when the user keeps the window open.
    bool MayDiscard();
    void Fail(const QString& message);
    void Watch(const QByteArray& contents);
    void FileChanged();
    // Moves the selection by `delta`, or with `resize` grows its boxes by it.
    void Nudge(QPointF delta, bool resize);

    DesignerEditor editor_;
    DesignerScene* scene_;
    DesignerView* view_;
    QTabWidget* tabs_;
    QPlainTextEdit* xml_;
    QLabel* xmlError_;
    QListWidget* checks_;
    DataPanel* data_;
    StructurePanel* structure_;
    TConnectionResolver resolve_;
    TReportLimits limits_;
    QPointer<class DesignerPreview> preview_;
    QActionGroup* tools_ = nullptr;
    QTimer checksDue_;
    QTimer autosaveDue_;
    TemplateAutosave autosave_;
    std::function<bool(const QString&)> askRestore_;
    std::function<bool(const QString&)> askReload_;
    // The file open, watched for changes by others than this window.
    QFileSystemWatcher watcher_;
    QByteArray onDisk_; // as this window last read or wrote it
    QString fileName_;
};
