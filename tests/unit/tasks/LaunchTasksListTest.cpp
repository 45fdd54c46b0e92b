#include "LaunchTasksList.h"

#include "LaunchTask.h"
#include "QtPrinters.h"
#include "TaskGlobals.h"

#include <gtest/gtest.h>

namespace {

class LaunchTasksList : public ::testing::Test {
protected:
    TLaunchTask* AddTask(const QString& name = QString())
    {
        auto* task = new TLaunchTask;
        if (!name.isEmpty())
            task->SetName(name);
        TasksList->Add(task);
        return task;
    }

    TaskGlobals globals;
};

TEST_F(LaunchTasksList, NewTasksTakeTheLowestFreeDefaultName)
{
    EXPECT_EQ(AddTask()->Name(), QStringLiteral("Задача 1"));
    TLaunchTask* second = AddTask();
    EXPECT_EQ(second->Name(), QStringLiteral("Задача 2"));
    EXPECT_EQ(AddTask()->Name(), QStringLiteral("Задача 3"));

    TasksList->Remove(second);
    EXPECT_EQ(TasksList->NewTaskName(), QStringLiteral("Задача 2"));
    TasksList->Items(0)->SetName(QStringLiteral("Сводка"));
    EXPECT_EQ(TasksList->NewTaskName(), QStringLiteral("Задача 1"));
    AddTask(QStringLiteral("Задача 1"));
    EXPECT_EQ(TasksList->NewTaskName(), QStringLiteral("Задача 2"));
}

TEST_F(LaunchTasksList, ACopyTakesTheFirstFreeNumberedName)
{
    for (const char* name : {"Сводка", "Сводка (2)", "Сводка (3)", "Отчет (7)", "a %1 (2)"})
        AddTask(QString::fromUtf8(name));
    const struct {
        const char* source;
        const char* copy;
    } cases[] = {
        {"Сводка", "Сводка (4)"},
        {"Сводка (2)", "Сводка (4)"}, // counts on from the number, not "Сводка (2) (2)"
        {"Отчет (7)", "Отчет (8)"},
        {"Смена", "Смена (2)"},
        {"(5)", "(5) (2)"}, // no name before the number
        {"Big (99999999999)", "Big (99999999999) (2)"},
        {"a %1 (2)", "a %1 (3)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TasksList->CopyName(QString::fromUtf8(c.source)), QString::fromUtf8(c.copy))
            << c.source;
    }
    EXPECT_EQ(TasksList->CopyName(QStringLiteral("сводка")), QStringLiteral("сводка (2)"))
        << "names that differ in case are other names";
}

TEST_F(LaunchTasksList, FindByNameIsExactAndAnswersTheFirst)
{
    TLaunchTask* first = AddTask(QStringLiteral("Отчет"));
    TLaunchTask* copy = AddTask(QStringLiteral("Отчет"));
    EXPECT_EQ(TasksList->FindByName(QStringLiteral("Отчет")), first);
    EXPECT_EQ(TasksList->FindByName(QStringLiteral("отчет")), nullptr);
    EXPECT_EQ(TasksList->FindByName(QStringLiteral("Отчет ")), nullptr);

    TasksList->Exchange(0, 1);
    EXPECT_EQ(TasksList->FindByName(QStringLiteral("Отчет")), copy);
    copy->SetName(QStringLiteral("Копия"));
    EXPECT_EQ(TasksList->FindByName(QStringLiteral("Отчет")), first);
    EXPECT_EQ(TasksList->FindByName(QStringLiteral("Копия")), copy);
    TasksList->Remove(first);
    EXPECT_EQ(TasksList->FindByName(QStringLiteral("Отчет")), nullptr);
}

TEST_F(LaunchTasksList, AnOwningListFreesItsTasksARunQueueDoesNot)
{
    TLaunchTask* task = AddTask();
    TLaunchTasksList queue(false);
    queue.Add(task);
    queue.Remove(task);
    queue.Remove(task); // not in the list any more: ignored
    EXPECT_EQ(queue.Count(), 0);
    // Read after the queue let go of it: the sanitizer tells a freed task.
    EXPECT_EQ(task->Name(), QStringLiteral("Задача 1")) << "the task is alive";

    queue.Add(task);
    TasksList->Delete(0);
    EXPECT_EQ(TasksList->Count(), 0);
    EXPECT_THROW(TasksList->Items(0), std::out_of_range);
}

TEST_F(LaunchTasksList, ClearFreesEveryTask)
{
    for (int i = 0; i < 5; ++i)
        AddTask()->AddParam(QStringLiteral("p"), QString::number(i));
    ASSERT_EQ(TasksList->Count(), 5);
    TasksList->Clear();
    EXPECT_EQ(TasksList->Count(), 0);
    EXPECT_EQ(TasksList->NewTaskName(), QStringLiteral("Задача 1"));
}

} // namespace
