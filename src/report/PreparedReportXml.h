#pragma once

#include "ReportObjects.h"

#include <QByteArray>
#include <QIODevice>

// The prepared report file ("taskvane.fp3"): UTF-8 XML, root "PreparedReport"
// with one "Page" per page, each holding Text and Line objects at their
// places on the page.

// Throws ReportError for anything that is not a well-formed prepared report.
TPreparedReport ReadPreparedReport(const QByteArray& xml);
void WritePreparedReport(QIODevice& device, const TPreparedReport& report);

// File forms of the above; saving is atomic.
TPreparedReport LoadPreparedReport(const QString& fileName);
void SavePreparedReport(const QString& fileName, const TPreparedReport& report);
