#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <exception>

// Hands an exception that escaped an event handler to the crash reporter.
void ReportEscapedException(std::exception_ptr error);

// The application object: QApplication on the desktop, QCoreApplication for
// the service, which must never open a display. An exception that escapes an
// event handler is handed to the crash reporter and the event loop goes on.
template <typename Base> class ReportingApplication final : public Base {
public:
    ReportingApplication(int& argc, char** argv) : Base(argc, argv) {}

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return Base::notify(receiver, event);
        } catch (...) {
            ReportEscapedException(std::current_exception());
        }
        return false;
    }
};

using TaskvaneApplication = ReportingApplication<QApplication>;
using TaskvaneServiceApplication = ReportingApplication<QCoreApplication>;
