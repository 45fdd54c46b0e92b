#pragma once

#include "ReportTemplate.h"

#include <QByteArray>
#include <QString>

// Reads a report template: UTF-8 XML with the root "Report" (see the README
// for the elements). Throws ReportError naming the line of the first fault.
TReportTemplate ReadReportTemplate(const QByteArray& xml);

// As above for the contents of a file: the template's name defaults to the
// file's base name, and errors name the file.
TReportTemplate ReadReportTemplate(const QByteArray& xml, const QString& fileName);

// As above, read from the file.
TReportTemplate LoadReportTemplate(const QString& fileName);
