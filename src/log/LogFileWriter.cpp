#include "LogFileWriter.h"

#include "LogFolderCleanup.h"
#include "TfrxResources.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

std::unique_ptr<QIODevice> TLogFileWriter::OpenForAppending(const QString& fileName, QString& error)
{
    // Unbuffered: a write that fails part-way says how much reached the file,
    // so the next pass neither repeats nor loses a line.
    auto file = std::make_unique<QFile>(fileName);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        error =
            QStringLiteral("cannot open the log file %1: %2").arg(fileName, file->errorString());
        return nullptr;
    }
    return file;
}

TLogFileWriter::TLogFileWriter(TThreadSafeLog& log, const Clock& clock,
                               const QString& programFolder, FileOpener openFile,
                               LogRetention retention)
    : log_(log), clock_(clock), logFolder_(QDir(programFolder).filePath(QStringLiteral("logs"))),
      openFile_(std::move(openFile)), retention_(retention)
{}

QString TLogFileWriter::Pass()
{
    if (const QString error = OpenLogFile(); !error.isEmpty())
        return Fail(error);
    // What an earlier pass could not write goes first: it is older than the queue.
    if (const QString error = WriteUnwritten(); !error.isEmpty())
        return Fail(error);
    FormatQueuedRecords();
    if (const QString error = WriteUnwritten(); !error.isEmpty())
        return Fail(error);
    if (failureInBatch_) {
        failure_.clear();
        failureInBatch_ = false;
    }
    if (bytesWritten_ >= MaxFileSize)
        CloseLogFile();
    return {};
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

QString TLogFileWriter::OpenLogFile()
{
    if (FileOpen())
        return {};
    QString error;
    // A failure closed the file: go on with it if it can still be opened.
    if (!fileName_.isEmpty()) {
        file_ = openFile_(fileName_, error);
        if (file_)
            return {};
    }
    bytesWritten_ = 0;
    fileName_ = NewLogFileName();
    // Every run starts a file of its own: create it empty, then append to it.
    if (QFile created(fileName_); !created.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = QStringLiteral("cannot create the log file %1: %2")
                    .arg(fileName_, created.errorString());
        fileName_.clear();
        return error;
    }
    file_ = openFile_(fileName_, error);
    if (file_) {
        CleanLogFolder();
        return {};
    }
    // Not left behind empty: the next pass would take a number after it, and so on.
    QFile::remove(fileName_);
    fileName_.clear();
    return error;
}

void TLogFileWriter::CleanLogFolder()
{
    const LogFolderCleanup cleanup =
        ::CleanLogFolder(logFolder_, fileName_, clock_.Now(), retention_);
    if (cleanup.removedByAge > 0)
        AppendLine(
            {clock_.Now(), Localize(QStringLiteral("qr0980"),
                                    QStringLiteral("Удалены файлы журнала старше %1 дн.: %2"))
                               .arg(retention_.days)
                               .arg(cleanup.removedByAge)});
    if (cleanup.removedByCap > 0)
        AppendLine(
            {clock_.Now(),
             Localize(QStringLiteral("qr0981"),
                      QStringLiteral("Удалены старые файлы журнала сверх %1 МБ: %2 (%3 байт)"))
                 .arg(retention_.maxTotalBytes / 1'048'576)
                 .arg(cleanup.removedByCap)
                 .arg(cleanup.bytesRemovedByCap)});
}

void TLogFileWriter::FormatQueuedRecords()
{
    const qint64 lost = log_.TakeAll(taken_);
    if (!failure_.isEmpty() && !failureInBatch_) {
        // The records that give way are the oldest of the queue, so the gap
        // lies right before the records taken now.
        AppendLine({clock_.Now(), Localize(QStringLiteral("qr0781"),
                                           QStringLiteral("Запись журнала прерывалась: %1"))
                                      .arg(failure_)});
        failureInBatch_ = true;
    }
    if (lost > 0)
        AppendLine({clock_.Now(), Localize(QStringLiteral("qr0782"),
                                           QStringLiteral("Потеряно записей журнала: %1"))
                                      .arg(lost)});
    for (const TLogRecord& record : taken_)
        AppendLine(record);
    taken_.clear();
}

void TLogFileWriter::AppendLine(const TLogRecord& record)
{
    const QString line = FormatLogLine(record);
    unwritten_ += line.toUtf8();
    unwritten_ += '\n';
    unwrittenCharacters_ += line.size();
}

QString TLogFileWriter::WriteUnwritten()
{
    if (unwritten_.isEmpty())
        return {};
    while (!unwritten_.isEmpty()) {
        const qint64 written = file_->write(unwritten_);
        if (written <= 0) {
            return QStringLiteral("cannot write the log file %1: %2")
                .arg(fileName_, file_->errorString());
        }
        unwritten_.remove(0, written);
    }
    bytesWritten_ += std::exchange(unwrittenCharacters_, 0);
    return {};
}

QString TLogFileWriter::Fail(const QString& error)
{
    // The next pass opens the file again, or a new one when it cannot.
    file_.reset();
    if (!failure_.isEmpty())
        return {};
    failure_ = error;
    return error;
}

void TLogFileWriter::CloseLogFile()
{
    file_.reset();
    fileName_.clear();
}
