#pragma once

#include <QApplication>

// The application object. An exception that escapes an event handler is handed
// to the crash reporter and the event loop goes on.
class TaskvaneApplication final : public QApplication {
    Q_OBJECT

public:
    TaskvaneApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
