#pragma once

#include "GeneratorCommand.h"
#include "LaunchTask.h"
#include "LaunchThread.h"
#include "ProcessState.h"
#include "QtPrinters.h"
#include "TaskGlobals.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

// Waits for the planning thread or a generator to get somewhere, handling the
// main thread's queued calls meanwhile. A generous deadline, not a timing check.
template <typename Condition> bool Eventually(Condition condition)
{
    const QDeadlineTimer deadline(15000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

inline int ReadPid(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
}

// A planning thread over fake generators: shell scripts in a temporary
// folder, which is also the program folder ($TASKVANE_HOME) unless a test
// captures the log.
class PlanningTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "unit_planning";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    void SetUp() override
    {
        savedHome_ = qgetenv("TASKVANE_HOME");
        qputenv("TASKVANE_HOME", folder.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("TASKVANE_HOME", savedHome_); }

    // A fake generator that records its arguments and then runs body.
    void Generator(const QByteArray& body)
    {
        QFile file(folder.filePath(GeneratorProgramName));
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done >> \"" +
                   QFile::encodeName(record()) + "\"\necho >> \"" + QFile::encodeName(record()) +
                   "\"\n" + body);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ExeOwner);
    }

    QString record() const { return folder.filePath(QStringLiteral("record")); }
    QStringList Runs() const
    {
        QFile file(record());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    TLaunchTask* NewTask(const QString& name, const QString& path)
    {
        auto* task = new TLaunchTask;
        task->SetName(name);
        task->path = path;
        TasksList->Add(task);
        return task;
    }

    void Queue(TLaunchThread& thread, TLaunchTask* task,
               RunRequester requester = RunRequester::Schedule)
    {
        thread.Enqueue(*task, {requester, {}, TheSystemClock().Now()});
    }

    std::unique_ptr<TLaunchThread> StartThread(const Clock& clock = TheSystemClock(),
                                               RunHistoryPlace history = {},
                                               GeneratorConfinement confinement = {},
                                               ShiftTable shifts = ShiftTable::Default())
    {
        return std::make_unique<TLaunchThread>([this](const QString& caption) { shown << caption; },
                                               folder.path(), clock, std::move(history),
                                               std::move(confinement), std::move(shifts));
    }

    TaskGlobals globals;
    QTemporaryDir folder;
    QStringList shown;

private:
    QByteArray savedHome_;
};
