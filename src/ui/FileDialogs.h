#pragma once

#include <QFileDialog>
#include <QList>
#include <QString>

// What a file dialog asks for: a file to open or to save, the name filter
// (Qt's "Description (*.ext)" syntax), the suffix added to a name typed
// without one, and whether choosing an existing file to save asks first.
struct TFileDialogRequest {
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QString filter;
    QString defaultSuffix;
    bool confirmOverwrite = true;
    QString directory = {}; // where the dialog opens; empty: where it last was
};

// The program's file dialogs, answerable by tests.
class TFileDialogs {
public:
    // The chosen file; empty when the user cancelled.
    static QString GetFileName(QWidget* owner, const TFileDialogRequest& request);

    // Test hook: the next dialog is not shown and answers this file name (an
    // empty name cancels). Names set one after another serve the dialogs in
    // the same order.
    static void SetNextFileName(const QString& fileName);
    // Test hook: the dialogs that no person saw (answered by SetNextFileName,
    // or cancelled while modal loops are unattended), oldest first. Taking
    // them empties the list.
    static QList<TFileDialogRequest> TakeUnattendedRequests();
};
