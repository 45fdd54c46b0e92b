#include "PreviewDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace {

class TModalPreviewDialogs final : public TPreviewDialogs {
public:
    bool SetUpPrinter(QWidget* parent, QPrinter& printer, int pageCount) override
    {
        QPrintDialog dialog(&printer, parent);
        dialog.setMinMax(1, pageCount);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        return dialog.exec() == QDialog::Accepted;
    }

    QString ExportFileName(QWidget* parent, const QString& title, const QString& suggestedName,
                           const QString& nameFilter) override
    {
        // Choosing an existing file is the answer; the export replaces it without asking again.
        return QFileDialog::getSaveFileName(parent, title, suggestedName, nameFilter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }

    void ShowError(QWidget* parent, const QString& message) override
    {
        QMessageBox::critical(parent, QApplication::applicationDisplayName(), message);
    }
};

TModalPreviewDialogs modalDialogs;
TPreviewDialogs* dialogsInUse = &modalDialogs;

} // namespace

TPreviewDialogs& PreviewDialogs()
{
    return *dialogsInUse;
}

void SetPreviewDialogs(TPreviewDialogs* dialogs)
{
    dialogsInUse = dialogs ? dialogs : &modalDialogs;
}
