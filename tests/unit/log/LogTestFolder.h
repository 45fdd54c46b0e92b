#pragma once

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A program folder of its own for one test, and readers for the log files in it.
class LogTestFolder {
public:
    QString ProgramFolder() const { return dir_.path(); }
    QString LogsPath() const { return dir_.filePath(QStringLiteral("logs")); }
    QString LogFile(const QString& name) const { return QDir(LogsPath()).filePath(name); }

    QStringList LogFileNames() const
    {
        return QDir(LogsPath()).entryList(QDir::Files | QDir::System, QDir::Name);
    }

    QByteArray ReadBytes(const QString& name) const
    {
        QFile file(LogFile(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The lines of a log file without their line ends.
    QStringList ReadLines(const QString& name) const
    {
        QString text = QString::fromUtf8(ReadBytes(name));
        if (text.endsWith(u'\n'))
            text.chop(1);
        return text.isEmpty() ? QStringList() : text.split(u'\n');
    }

    // The texts of the lines, without their time stamps.
    QStringList ReadTexts(const QString& name) const
    {
        QStringList texts;
        for (const QString& line : ReadLines(name))
            texts << line.section(QStringLiteral(" - "), 1);
        return texts;
    }

private:
    QTemporaryDir dir_;
};
