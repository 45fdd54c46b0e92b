#pragma once

#include <QString>

class QPrinter;
class QWidget;

// The modal dialogs the preview window opens. Tests put their own in place so
// that nothing waits for a person.
class TPreviewDialogs {
public:
    virtual ~TPreviewDialogs() = default;

    // Lets the user choose the printer and the pages; false when cancelled.
    virtual bool SetUpPrinter(QWidget* parent, QPrinter& printer, int pageCount) = 0;
    // The file to export to; empty when cancelled.
    virtual QString ExportFileName(QWidget* parent, const QString& title,
                                   const QString& suggestedName, const QString& nameFilter) = 0;
    virtual void ShowError(QWidget* parent, const QString& message) = 0;
};

// The dialogs in use: the real ones unless a test set others.
TPreviewDialogs& PreviewDialogs();
// nullptr puts the real ones back.
void SetPreviewDialogs(TPreviewDialogs* dialogs);
