#pragma once

#include "FakeClock.h"
#include "FileSettingsStore.h"
#include "LaunchTask.h"
#include "Planner.h"
#include "PlannerItems.h"
#include "PublishedList.h"
#include "Tag.h"
#include "TaskGlobals.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A Planner that is never started and its tasks published as items, as the
// program has them; clients' writes arrive as the item server hands them on.
class PlannerItemsFixture : public ::testing::Test {
protected:
    // A task planned by planner, published at once.
    TLaunchTask& AddTask(const QString& name)
    {
        auto task = std::make_unique<TLaunchTask>(clock);
        task->SetName(name);
        TLaunchTask& added = *task;
        planner.AddTask(std::move(task));
        return added;
    }

    static TTag* Item(const QString& itemId) { return TagsList->FindByItemId(itemId); }

    // What the item server does with a client's write: stores it, names the
    // writer and tells the owner.
    static void ClientWrites(TTag* tag, const OpcValue& value, const QString& client = {})
    {
        ASSERT_NE(tag, nullptr);
        tag->SetValue(value);
        tag->WrittenBy = client;
        tag->OnWritten();
    }

    PublishedList published;
    TaskGlobals globals;
    QTemporaryDir folder;
    FakeClock clock;
    FileSettingsStore settings{folder.filePath(QStringLiteral("registry"))};
    Planner planner{*TasksList,
                    PlannerEnvironment{folder.path(), &settings, folder.path(), {}, &clock}};
    PlannerItems items{planner, *TagsList, clock};
};
