#include "TaskvaneApplication.h"

#include "CrashReporter.h"

void ReportEscapedException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& escaped) {
        CrashReporter::ReportException(QStringLiteral("event handler"), escaped);
    } catch (...) {
        CrashReporter::ReportException(QStringLiteral("event handler"),
                                       QStringLiteral("unknown exception"));
    }
}
