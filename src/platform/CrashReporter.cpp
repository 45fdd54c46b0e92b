#include "CrashReporter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int MaxFrames = 64;
constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

QMutex folderLock;
QString reportFolder;
// The signal handler cannot allocate: its report path is prepared at Install.
char signalReportPath[4096];
std::atomic<bool> signalReportWritten{false};

void WriteAll(int fd, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= static_cast<size_t>(written);
    }
}

void WriteText(int fd, const char* text)
{
    WriteAll(fd, text, std::strlen(text));
}

void WriteStackTrace(int fd)
{
    void* frames[MaxFrames];
    const int count = ::backtrace(frames, MaxFrames);
    WriteText(fd, "Stack trace:\n");
    ::backtrace_symbols_fd(frames, count, fd);
}

QString NewReportPath()
{
    QMutexLocker locker(&folderLock);
    if (reportFolder.isEmpty() || !QDir().mkpath(reportFolder))
        return {};
    const QString stem =
        QStringLiteral("crash_%1_%2")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")))
            .arg(::getpid());
    QString path = QDir(reportFolder).filePath(stem + QStringLiteral(".txt"));
    for (int n = 2; QFile::exists(path); ++n)
        path = QDir(reportFolder).filePath(QStringLiteral("%1_%2.txt").arg(stem).arg(n));
    return path;
}

void OnFatalSignal(int signal)
{
    if (!signalReportWritten.exchange(true) && signalReportPath[0] != '\0') {
        const int fd = ::open(signalReportPath, O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            WriteText(fd, "Fatal signal: ");
            WriteText(fd, ::strsignal(signal));
            WriteText(fd, "\n");
            WriteStackTrace(fd);
            ::close(fd);
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void OnTerminate()
{
    QString message = QStringLiteral("terminate called without an active exception");
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            message = QString::fromLocal8Bit(error.what());
        } catch (...) {
            message = QStringLiteral("unknown exception");
        }
    }
    CrashReporter::ReportException(QStringLiteral("uncaught exception"), message);
    // The abort below is reported already; keep the signal handler from adding a second file.
    signalReportWritten = true;
    std::abort();
}

} // namespace

namespace CrashReporter {

void Install(const QString& folder)
{
    {
        QMutexLocker locker(&folderLock);
        reportFolder = folder;
    }
    const QByteArray path =
        QDir(folder).filePath(QStringLiteral("crash_signal_%1.txt").arg(::getpid())).toLocal8Bit();
    std::snprintf(signalReportPath, sizeof signalReportPath, "%s", path.constData());
    QDir().mkpath(folder);

    // The first backtrace() loads the unwinder, which allocates: do it now, not in a handler.
    void* warmUp[1];
    ::backtrace(warmUp, 1);

    std::set_terminate(OnTerminate);
    for (const int signal : FatalSignals)
        std::signal(signal, OnFatalSignal);
}

QString ReportException(const QString& where, const QString& message)
{
    const QString path = NewReportPath();
    if (path.isEmpty())
        return {};
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0)
        return {};
    const QByteArray header =
        QStringLiteral("Time: %1\nWhere: %2\nError: %3\n")
            .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs), where, message)
            .toUtf8();
    WriteAll(fd, header.constData(), static_cast<size_t>(header.size()));
    WriteStackTrace(fd);
    ::close(fd);
    return path;
}

QString ReportException(const QString& where, const std::exception& error)
{
    return ReportException(where, QString::fromLocal8Bit(error.what()));
}

} // namespace CrashReporter
