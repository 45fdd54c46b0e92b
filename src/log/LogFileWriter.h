#pragma once

#include "Clock.h"
#include "LogRecord.h"
#include "ThreadSafeLog.h"

#include <QFile>
#include <QString>
#include <vector>

// Drains a log queue into files <program folder>/logs/launcher_<dd.MM.yyyy>_<n>.txt,
// one pass at a time; the writer thread runs a pass every 100 ms. Each instance
// starts a new file and rolls over to the next free number once a file has
// received MaxFileSize characters of line text.
class TLogFileWriter {
public:
    static constexpr qint64 MaxFileSize = 1'048'576;

    TLogFileWriter(TThreadSafeLog& log, const Clock& clock, const QString& programFolder);

    // Opens a file if none is open, writes every queued record to it and hands
    // it to the operating system, then closes the file if it is full. When no
    // file can be created, records stay queued for a later pass.
    // Throws std::runtime_error on an input/output error of the open file.
    void Pass();

    bool FileOpen() const { return file_.isOpen(); }
    // Characters of line text in the open file; line ends are not counted.
    qint64 BytesWritten() const { return bytesWritten_; }

private:
    QString NewLogFileName() const;
    void OpenLogFile();
    void WriteQueuedRecords();
    void CloseLogFile();
    [[noreturn]] void ThrowFileError(const QString& action) const;

    TThreadSafeLog& log_;
    const Clock& clock_;
    const QString logFolder_;
    QFile file_;
    qint64 bytesWritten_ = 0;
    std::vector<TLogRecord> taken_;
};
