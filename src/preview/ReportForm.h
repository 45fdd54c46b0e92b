#pragma once

#include <QMainWindow>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class TExportFilter;
class TFindBar;
class TReportPreview;

// The window that shows a finished report: a tool bar for printing,
// exporting, searching, zooming and paging over the pages. It frees itself
// when closed and keeps the report it loaded whatever happens to the file.
class TReportForm : public QMainWindow {
    Q_OBJECT

public:
    TReportForm();

    // Throws ReportError with the engine's errors when the file cannot be shown.
    void LoadPreparedReport(const QString& fileName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QToolButton* AddButton(const char* name, int captionKey, int hintKey);
    void FillExportPopup();

    void PrintBClick();
    void FindBClick();
    void ZoomPlusBClick();
    void ZoomMinusBClick();
    void ZoomCBClick();
    void PageEClick();
    void ExportClick(const TExportFilter& filter);
    // The engine's error list goes to the log as one record, then to the user.
    void ReportEngineFailure();
    // The zoom box shows the factor in use, unless a mode item is chosen.
    void ShowZoom(double zoom);
    bool FormKeyPress(QObject* watched, const QKeyEvent& event);
    void FormMouseWheel(const QWheelEvent& event);

    QToolBar* ToolBar;
    QToolButton* PrintB;
    QToolButton* ExportB;
    QToolButton* FindB;
    QToolButton* ZoomPlusB;
    QComboBox* ZoomCB;
    QToolButton* ZoomMinusB;
    QToolButton* FirstB;
    QToolButton* PriorB;
    QLineEdit* PageE;
    QLabel* PageCountL;
    QToolButton* NextB;
    QToolButton* LastB;
    TReportPreview* frxPreview;
    TFindBar* FindBar;
    QMenu* ExportPopup;
};
