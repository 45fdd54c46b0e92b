#pragma once

#include <QString>
#include <exception>

// Writes crash reports with a stack trace into a folder (the program's "logs").
// Install once at start-up; after that, uncaught exceptions and fatal signals
// leave a report before the process dies, and boundaries that catch an error
// they cannot handle hand it over with ReportException.
namespace CrashReporter {

void Install(const QString& reportFolder);

// Writes a report for an error caught at a boundary (where) and returns the
// report's path, or an empty string when no report could be written.
QString ReportException(const QString& where, const QString& message);
QString ReportException(const QString& where, const std::exception& error);

} // namespace CrashReporter
