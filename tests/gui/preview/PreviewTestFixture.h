#pragma once

#include "PreviewDialogs.h"
#include "QtPrinters.h"
#include "ReportObjects.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

class TReportForm;

// Dialogs that answer at once with what the test set and remember what they were asked.
class TestPreviewDialogs final : public TPreviewDialogs {
public:
    bool SetUpPrinter(QWidget* parent, QPrinter& printer, int pageCount) override;
    QString ExportFileName(QWidget* parent, const QString& title, const QString& suggestedName,
                           const QString& nameFilter) override;
    void ShowError(QWidget* parent, const QString& message) override;

    std::function<bool(QPrinter&)> printerAnswer = [](QPrinter&) {
        return false;
    };
    QString exportAnswer; // empty: cancelled
    QStringList errors;   // messages shown
    int printPageCount = 0;
    QString exportFilter;
};

// A program folder with a running log, the test dialogs in place, and the
// preview windows closed at the end.
class PreviewTest : public testing::Test {
protected:
    PreviewTest();
    ~PreviewTest() override;

    QString PreparedReportFile() const;
    // Writes "taskvane.fp3" with a page for each text.
    void WritePreparedReport(const QStringList& pageTexts) const;
    // The texts of the log records so far; stops the log to read them.
    QStringList LogTexts();
    static QList<TReportForm*> OpenForms();

    QTemporaryDir folder;
    TestPreviewDialogs dialogs;

private:
    QByteArray previousHome_;
};

// The pages of a report, each with its text twice in one object and once in another.
TPreparedReport ReportWithPages(const QStringList& pageTexts);
