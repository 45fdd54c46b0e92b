#include "LogFileWriter.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <stdexcept>

TLogFileWriter::TLogFileWriter(TThreadSafeLog& log, const Clock& clock,
                               const QString& programFolder)
    : log_(log), clock_(clock), logFolder_(QDir(programFolder).filePath(QStringLiteral("logs")))
{}

void TLogFileWriter::Pass()
{
    OpenLogFile();
    if (!FileOpen())
        return;
    WriteQueuedRecords();
    if (bytesWritten_ >= MaxFileSize)
        CloseLogFile();
}

QString TLogFileWriter::NewLogFileName() const
{
    // A failure shows when the file cannot be created in it.
    QDir().mkpath(logFolder_);
    const DateTimeParts today = DecodeDateTime(ToLocalDateTime(clock_.Now()));
    const QString stem = QDir(logFolder_)
                             .filePath(QString::asprintf("launcher_%.2d.%.2d.%.4d_", today.day,
                                                         today.month, today.year));
    // Only a regular file takes a number; a number freed by deleting its file is used again.
    for (int n = 1;; ++n) {
        QString name = stem + QString::number(n) + QStringLiteral(".txt");
        if (!QFileInfo(name).isFile())
            return name;
    }
}

void TLogFileWriter::OpenLogFile()
{
    if (FileOpen())
        return;
    bytesWritten_ = 0;
    const QString name = NewLogFileName();
    // Every run starts a file of its own: create it empty, then append to it.
    if (QFile created(name); !created.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file_.setFileName(name);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append))
        ThrowFileError(QStringLiteral("open"));
}

void TLogFileWriter::WriteQueuedRecords()
{
    log_.TakeAll(taken_);
    QByteArray lines;
    for (const TLogRecord& record : taken_) {
        const QString line = FormatLogLine(record);
        lines += line.toUtf8();
        lines += '\n';
        bytesWritten_ += line.size();
    }
    taken_.clear();
    if (file_.write(lines) != lines.size())
        ThrowFileError(QStringLiteral("write"));
    if (!file_.flush())
        ThrowFileError(QStringLiteral("flush"));
}

void TLogFileWriter::CloseLogFile()
{
    file_.close();
    if (file_.error() != QFileDevice::NoError)
        ThrowFileError(QStringLiteral("close"));
}

void TLogFileWriter::ThrowFileError(const QString& action) const
{
    throw std::runtime_error(QStringLiteral("Cannot %1 the log file %2: %3")
                                 .arg(action, file_.fileName(), file_.errorString())
                                 .toStdString());
}
