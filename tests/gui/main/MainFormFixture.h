#pragma once

#include "DateTimeFormat.h"
#include "FileSettingsStore.h"
#include "LaunchTask.h"
#include "LaunchTasksList.h"
#include "LogCapture.h"
#include "MainForm.h"
#include "MessageBoxes.h"
#include "ModalDialogs.h"
#include "PasswordForm.h"
#include "PasswordKeys.h"
#include "PlannerItems.h"
#include "PublishedList.h"
#include "QtPrinters.h"
#include "TaskGlobals.h"
#include "TaskRowText.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

// The names of TasksList's tasks in list order.
inline QStringList Names()
{
    QStringList names;
    for (int i = 0; i < TasksList->Count(); ++i)
        names << TasksList->Items(i)->Name();
    return names;
}

class MainFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "gui_main";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
        SetModalLoopsUnattended(true);
    }

    MainFormTest()
    {
        // The program folder, where the generator leaves its prepared report.
        savedHome_ = qgetenv("TASKVANE_HOME");
        qputenv("TASKVANE_HOME", folder.path().toLocal8Bit());
        TMessageBoxes::TakeUnattendedRequests();
        // A configuration of three tasks and a fake generator that records its runs.
        for (const char* name : {"Первая", "Вторая", "Третья"}) {
            auto* task = new TLaunchTask;
            task->SetName(QString::fromUtf8(name));
            task->path = QDir(folder.filePath(QStringLiteral("reports")))
                             .filePath(QString::fromUtf8(name) + QStringLiteral(".fr3"));
            // Once, far ahead: never due while a test runs, and no moment
            // past for the editor to warn of.
            task->interval = IntervalOnce;
            task->year = 2100;
            QDir().mkpath(QFileInfo(task->path).path());
            QFile(task->path).open(QIODevice::WriteOnly);
            TasksList->Add(task);
        }
        TasksList->SaveToFile(folder.filePath(QStringLiteral("taskvane.cr")), settings);
        TasksList->Clear();
        QFile generator(folder.filePath(QStringLiteral("docvane")));
        generator.open(QIODevice::WriteOnly);
        generator.write("#!/bin/sh\necho \"$1\" >> \"$0.runs\"\n"
                        "echo report > \"$TASKVANE_HOME/taskvane.fp3\"\n");
        generator.close();
        generator.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ExeOwner);
        AddPassword(settings, QStringLiteral("пароль"));
    }

    ~MainFormTest() override
    {
        if (savedHome_.isNull())
            qunsetenv("TASKVANE_HOME");
        else
            qputenv("TASKVANE_HOME", savedHome_);
    }

    // The main window over a Planner started as the program starts it, over
    // the configuration in programFolder (the test's folder by default). The
    // Planner goes with the window, so that nothing plans with a clock that
    // went out of scope.
    std::unique_ptr<TMainForm> Open(const QString& programFolder = {},
                                    const Clock& clock = TheSystemClock())
    {
        const QString programAt = programFolder.isEmpty() ? folder.path() : programFolder;
        auto* planner = new Planner(
            *TasksList,
            PlannerEnvironment{programAt, &settings, folder.path(),
                               [this](const QString& caption) { shown << caption; }, &clock});
        new PlannerItems(*planner, *TagsList, TheSystemClock(), planner);
        QObject::connect(planner, &Planner::tasksChanged, [this] { ++namespaceChanges; });
        auto form = std::make_unique<TMainForm>(
            *planner, MainFormEnvironment{programAt, &settings, trayProbes});
        planner->setParent(form.get());
        planner->Start();
        namespaceChanges = 0;
        return form;
    }

    static void AnswerPassword(const QString& password)
    {
        SetNextModalHandler([password](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("PassEdit"))->setText(password);
            dialog.accept();
        });
    }

    QStringList Runs() const
    {
        QFile runs(folder.filePath(QStringLiteral("docvane.runs")));
        return runs.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(runs.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                   : QStringList();
    }

    static bool Enabled(const TMainForm& form, const char* command)
    {
        return form.Command(command)->isEnabled();
    }

    template <typename Condition> static bool Eventually(Condition condition)
    {
        const QDeadlineTimer deadline(15000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(10);
        }
        return true;
    }

    PublishedList published;
    TaskGlobals globals;
    QTemporaryDir folder;
    // Told of every change of the set of tasks, as the OPC item server is.
    int namespaceChanges = 0;
    FileSettingsStore settings{folder.filePath(QStringLiteral("registry"))};
    QStringList shown;
    // The desktop the window's icon finds: none, as on the offscreen platform.
    NotificationAreaIcon::Probes trayProbes{[] { return false; },
                                            [] {
                                                return false;
                                            }};

private:
    QByteArray savedHome_;
};

// Unlocked with planning stopped, so that every editing command is available.
class MainFormEditing : public MainFormTest {
protected:
    void SetUp() override
    {
        form = Open();
        AnswerPassword(QStringLiteral("пароль"));
        form->UnlockToolButtonClick();
        form->StopToolButtonClick();
        ASSERT_TRUE(Enabled(*form, "AddToolButton"));
    }

    // The task editor answers with this name and template (made when
    // missing) and OK.
    static void AnswerTaskEditor(const QString& name, const QString& path)
    {
        QFile(path).open(QIODevice::WriteOnly | QIODevice::Append);
        SetNextModalHandler([name, path](QDialog& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("TaskNameEdit"))->setText(name);
            dialog.findChild<QLineEdit*>(QStringLiteral("ReportPathEdit"))->setText(path);
            dialog.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        });
    }

    void Select(int row) const
    {
        form->TasksListView()->setCurrentItem(form->TasksListView()->topLevelItem(row));
    }

    QString RowText(int row, int column) const
    {
        return form->TasksListView()->topLevelItem(row)->text(column);
    }

    std::unique_ptr<TMainForm> form;
};
