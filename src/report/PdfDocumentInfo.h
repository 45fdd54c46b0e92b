#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The document information of a PDF file, as viewers show it under "Properties".
struct TPdfDocumentInfo {
    QString title;
    QString author;
    QString subject;
    QString creator;
    QDateTime created;
};

// Bytes to append to a complete PDF file with a classic cross-reference table
// (as QPdfWriter makes it) that give it a new document information dictionary:
// an incremental update, so the body of the file stays untouched. Throws
// ReportError when the file's trailer cannot be found.
QByteArray DocumentInfoUpdate(const QByteArray& pdf, const TPdfDocumentInfo& info);
