#pragma once

#include "Clock.h"
#include "LogRecord.h"
#include "LogRetention.h"
#include "ThreadSafeLog.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

// Drains a log queue into files <program folder>/logs/launcher_<dd.MM.yyyy>_<n>.txt,
// one pass at a time; the writer thread runs a pass every 100 ms. Each instance
// starts a new file and rolls over to the next free number once a file has
// received MaxFileSize characters of line text.
//
// A pass that cannot write keeps what it could not write and the next pass
// goes on from there, in the same file when it can still be opened, else in a
// new one; the queue meanwhile keeps its newest records. Once writing works
// again, the log says what failed and how many records were lost.
//
// Each new file first clears logs/ as the retention says, and the removals
// are the new file's first records.
class TLogFileWriter {
public:
    static constexpr qint64 MaxFileSize = 1'048'576;

    // Opens an existing log file for appending; nullptr and the reason when it cannot.
    using FileOpener =
        std::function<std::unique_ptr<QIODevice>(const QString& fileName, QString& error)>;
    static std::unique_ptr<QIODevice> OpenForAppending(const QString& fileName, QString& error);

    TLogFileWriter(TThreadSafeLog& log, const Clock& clock, const QString& programFolder,
                   FileOpener openFile = OpenForAppending, LogRetention retention = {});

    // Opens a file if none is open, writes every queued record to it, then
    // closes the file if it is full. Returns the error when this pass is the
    // first to fail since writing last worked, so that a failure is reported
    // once; empty otherwise.
    QString Pass();

    bool FileOpen() const { return file_ != nullptr; }
    // The file written to or last failed on; empty before the first one.
    QString FileName() const { return fileName_; }
    // Characters of line text in the open file; line ends are not counted.
    qint64 BytesWritten() const { return bytesWritten_; }

private:
    QString NewLogFileName() const;
    QString OpenLogFile();
    void CleanLogFolder();
    void FormatQueuedRecords();
    void AppendLine(const TLogRecord& record);
    QString WriteUnwritten();
    QString Fail(const QString& error);
    void CloseLogFile();

    TThreadSafeLog& log_;
    const Clock& clock_;
    const QString logFolder_;
    const FileOpener openFile_;
    const LogRetention retention_;
    std::unique_ptr<QIODevice> file_;
    QString fileName_;
    qint64 bytesWritten_ = 0;
    std::deque<TLogRecord> taken_;
    // Formatted lines that have not reached the file, and their characters.
    QByteArray unwritten_;
    qint64 unwrittenCharacters_ = 0;
    // The first error since writing last worked; empty while it works.
    QString failure_;
    bool failureInBatch_ = false;
};
