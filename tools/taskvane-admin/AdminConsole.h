#pragma once

#include <QString>
#include <QTextStream>

// Where the commands write: results on standard output, warnings on standard
// error, both UTF-8. Errors leave the commands as exceptions (AdminErrors.h).
struct AdminConsole {
    QTextStream& out;
    QTextStream& err;

    void Warn(const QString& message)
    {
        err << QStringLiteral("taskvane-admin: warning: ") << message << Qt::endl;
    }
};
