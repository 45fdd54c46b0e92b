#include "TaskvaneApplication.h"

#include "CrashReporter.h"

#include <exception>

TaskvaneApplication::TaskvaneApplication(int& argc, char** argv) : QApplication(argc, argv)
{}

bool TaskvaneApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        CrashReporter::ReportException(QStringLiteral("event handler"), error);
    } catch (...) {
        CrashReporter::ReportException(QStringLiteral("event handler"),
                                       QStringLiteral("unknown exception"));
    }
    return false;
}
