#pragma once

#include "Log.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// Runs the real log into a temporary program folder for one test; Lines()
// stops it and answers the texts of the records written, without time stamps.
class LogCapture {
public:
    LogCapture()
    {
        saved_ = qgetenv("TASKVANE_HOME");
        qputenv("TASKVANE_HOME", home_.path().toLocal8Bit());
        StartLog();
    }
    ~LogCapture()
    {
        StopLog();
        qputenv("TASKVANE_HOME", saved_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList Lines()
    {
        StopLog();
        QStringList texts;
        const QDir logs(home_.filePath(QStringLiteral("logs")));
        for (const QString& name : logs.entryList(QDir::Files, QDir::Name)) {
            QFile file(logs.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            for (const QString& line :
                 QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                texts << line.section(QStringLiteral(" - "), 1);
        }
        return texts;
    }

private:
    QTemporaryDir home_;
    QByteArray saved_;
};
