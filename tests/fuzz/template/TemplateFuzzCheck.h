#pragma once

#include <QByteArrayView>
#include <optional>
#include <string>

// Reads data as a report template: it is taken or refused with a ReportError,
// nothing else, and what is taken is written back to a template that reads
// the same; the expressions it holds are parsed and computed without fault.
// Returns what went wrong, if anything.
std::optional<std::string> CheckReportTemplate(QByteArrayView data);
