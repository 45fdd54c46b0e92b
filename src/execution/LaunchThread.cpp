#include "LaunchThread.h"

#include "CrashReporter.h"
#include "LaunchTask.h"
#include "Log.h"
#include "RunTask.h"
#include "TfrxResources.h"

#include <QDeadlineTimer>

using namespace std::chrono_literals;

TLaunchThread::TLaunchThread(ResultPresenter presenter, QString generatorFolder, const Clock& clock)
    : presenter_(std::move(presenter)), generatorFolder_(std::move(generatorFolder)), clock_(clock)
{
    Start();
}

TLaunchThread::~TLaunchThread()
{
    Stop();
    ReleaseQueuedTasks();
}

void TLaunchThread::Stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    changed_.notify_all();
    // The thread may be waiting for a result to be shown here: keep serving it.
    while (!wait(QDeadlineTimer(5)))
        ServeResultRequest();
}

bool TLaunchThread::StopRequested() const
{
    const std::lock_guard lock(mutex_);
    return stopRequested_;
}

void TLaunchThread::SleepUnlessStopped(std::chrono::milliseconds time)
{
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, time, [this] { return stopRequested_; });
}

void TLaunchThread::ShowResult(const QString& caption)
{
    std::unique_lock lock(mutex_);
    resultCaption_ = caption;
    resultPending_ = true;
    QMetaObject::invokeMethod(
        this, [this] { ServeResultRequest(); }, Qt::QueuedConnection);
    changed_.wait(lock, [this] { return !resultPending_; });
}

QString TLaunchThread::ResultCaption() const
{
    const std::lock_guard lock(mutex_);
    return resultCaption_;
}

void TLaunchThread::ServeResultRequest()
{
    QString caption;
    {
        const std::lock_guard lock(mutex_);
        if (!resultPending_)
            return;
        caption = resultCaption_;
    }
    try {
        presenter_(caption);
    } catch (const std::exception& error) {
        WriteLog(QString::fromStdString(error.what()));
    }
    {
        const std::lock_guard lock(mutex_);
        resultPending_ = false;
    }
    changed_.notify_all();
}

void TLaunchThread::ReleaseQueuedTasks()
{
    const TCritSection guard = queue_.Lock();
    while (queue_.Count() > 0) {
        queue_.Items(0)->busy = false;
        queue_.Delete(0);
    }
}

bool TLaunchThread::LoopFailed() const
{
    const std::lock_guard lock(mutex_);
    return loopFailed_;
}

TLaunchTask* TLaunchThread::TakeNext()
{
    const TCritSection guard = queue_.Lock();
    if (queue_.Count() == 0)
        return nullptr;
    TLaunchTask* task = queue_.Items(0);
    queue_.Delete(0);
    return task;
}

void TLaunchThread::RunGuarded(TLaunchTask* task)
{
    try {
        RunTask(*this, task);
    } catch (const std::exception& error) {
        // One task's failure must not stop the others from running.
        WriteLog(QStringLiteral("%1 \"%2\": %3")
                     .arg(Localize(QStringLiteral("qr0680"),
                                   QStringLiteral("Исключение в потоке исполнения")),
                          task->Name(), QString::fromUtf8(error.what())));
        task->busy = false;
    }
}

void TLaunchThread::EndLoop(TLaunchTask* task, const QString& reason)
{
    WriteLog(QStringLiteral("%1: %2").arg(
        Localize(QStringLiteral("qr0680"), QStringLiteral("Исключение в потоке исполнения")),
        reason));
    CrashReporter::ReportException(QStringLiteral("planning thread"), reason);
    if (task)
        task->busy = false;
    {
        const std::lock_guard lock(mutex_);
        loopFailed_ = true;
    }
    // Nothing runs any more: the main thread is to stop planning where the user sees it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (OnLoopFailed)
                OnLoopFailed();
        },
        Qt::QueuedConnection);
}

void TLaunchThread::run()
{
    WriteLog(Localize(QStringLiteral("qr0679"), QStringLiteral("Запуск потока исполения задач")));
    TLaunchTask* task = nullptr;
    try {
        while (!StopRequested()) {
            task = TakeNext();
            RunGuarded(task);
            task = nullptr;
            SleepUnlessStopped(10ms);
        }
    } catch (const std::exception& error) {
        EndLoop(task, QString::fromUtf8(error.what()));
    } catch (...) {
        EndLoop(task, QStringLiteral("unknown exception"));
    }
    WriteLog(Localize(QStringLiteral("qr0681"), QStringLiteral("Останов потока исполения задач")));
}
