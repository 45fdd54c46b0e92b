// A task's run status items as a subscribed client sees them.

#include "PlannerItemsFixture.h"
#include "QtPrinters.h"

#include <vector>

namespace {

using namespace std::chrono_literals;

class TaskStatusItems : public PlannerItemsFixture {
protected:
    // The task member is added before this body runs, because its initializer at the end of the
    // class is part of construction, so the seven status items already exist here.
    TaskStatusItems()
    {
        clock.SetLocal({2026, 3, 1, 12, 0, 0, 0});
        for (const char* leaf : {"State", "LastRun", "LastResult", "LastError", "LastDuration",
                                 "RunCount", "LastFile"}) {
            TTag* tag = Item(QStringLiteral("Отчет.") + QLatin1String(leaf));
            // EXPECT and a skip rather than ASSERT, so one missing item fails the test while the
            // other leaves are still hooked.
            EXPECT_NE(tag, nullptr) << leaf;
            if (!tag)
                continue;
            // Each record keeps the tag's short name, such as State, not its full item id; quality
            // and time are not looked at here.
            tag->OnDataChange = [this, leaf = tag->name](const OpcValue& value, std::uint16_t,
                                                         FileTime) {
                published.emplace_back(leaf, value);
            };
        }
    }

    // What the planning queue does: changes the task's state and tells the Planner's listeners.
    void Tell(TaskRunState state)
    {
        // Both steps are needed: SetRunState changes only the task, and the items follow on the
        // Planner's taskStatusChanged signal.
        task.SetRunState(state);
        emit planner.taskStatusChanged(&task);
    }
    void Finished(const RunRecord& run)
    {
        // RunFinished takes the record into the task's status; the signal then republishes
        // whichever status items changed.
        task.RunFinished(run);
        emit planner.taskStatusChanged(&task);
    }

    OpcValue ValueOf(const QString& leaf) const
    {
        const TTag* tag = TagsList->FindByItemId(QStringLiteral("Отчет.") + leaf);
        // A missing item reads as Null, so a comparison fails instead of touching a null tag.
        return tag ? tag->GetValue() : OpcValue::Null();
    }

    QStringList PublishedLeaves() const
    {
        QStringList leaves;
        for (const auto& [leaf, value] : published)
            leaves << leaf;
        return leaves;
    }

    // A run queued at 12:00:00 that started a second later.
    RunRecord Run(RunOutcome outcome, std::optional<std::chrono::milliseconds> ranFor) const
    {
        RunRecord run;
        run.task = task.Name();
        run.queued = clock.Now();
        // Without a run time the record has no start or end, as for a run that never started; the
        // status then dates the run by queued.
        if (ranFor) {
            run.started = clock.Now() + 1s;
            // For 2500 ms the run ends 3.5 s after queued, while LastDuration shows 2.5, so the
            // duration counts from start to end.
            run.ended = *run.started + *ranFor;
        }
        run.outcome = std::move(outcome);
        return run;
    }

    // Built during the fixture's construction, before the constructor body; the Planner owns the
    // task, and the reference stays valid through the test.
    TLaunchTask& task = AddTask(QStringLiteral("Отчет"));
    // Each entry holds a status leaf and the value it published, in publication order.
    std::vector<std::pair<QString, OpcValue>> published;
};

TEST_F(TaskStatusItems, EveryTaskPublishesItsStatusReadOnlyWithTheirTypes)
{
    const std::tuple<const char*, OpcVarType, OpcValue> expected[] = {
        {"State", OpcVarType::String, QStringLiteral("idle")},
        {"LastRun", OpcVarType::DateTime, UtcTicks{}},
        {"LastResult", OpcVarType::Int32, qint32{0}},
        {"LastError", OpcVarType::String, QString()},
        {"LastDuration", OpcVarType::Double, 0.0},
        {"RunCount", OpcVarType::UInt32, std::uint32_t{0}},
        {"LastFile", OpcVarType::String, QString()},
    };
    // A task without parameters has its three command and path items and seven status items.
    ASSERT_EQ(TagsList->Count(), 3 + 7);
    for (const auto& [leaf, type, value] : expected) {
        SCOPED_TRACE(leaf);
        const TTag* tag = TagsList->FindByItemId(QStringLiteral("Отчет.") + QLatin1String(leaf));
        ASSERT_NE(tag, nullptr);
        EXPECT_TRUE(tag->IsReadOnly());
        EXPECT_EQ(tag->Type(), static_cast<std::uint16_t>(type));
        EXPECT_EQ(tag->GetValue().Type(), type);
        // The start values: idle, a zero time, 0, empty text, 0.0, no runs and no file.
        EXPECT_TRUE(tag->GetValue() == value) << DescribeValue(tag->GetValue()).toStdString();
        EXPECT_FALSE(tag->desc.isEmpty());
        EXPECT_EQ(tag->Quality, TTag::QualityGood);
    }
}

TEST_F(TaskStatusItems, EachOutcomeLeavesItsResultErrorAndDuration)
{
    struct Case {
        const char* name;
        RunOutcome outcome;
        std::optional<std::chrono::milliseconds> ranFor;
        std::int32_t lastResult;
        bool hasError;
        double duration;
    };
    const Case cases[] = {
        {"succeeded", RunOutcome::Success(), 2500ms, 0, false, 2.5},
        {"failed", RunOutcome::Ended(2, "no template\n"), 1000ms, 2, true, 1.0},
        {"a data set failed, the database quoting a row",
         RunOutcome::Ended(
             6, "docvane: data set \"Pay\": salary 4711\ndocvane: failed data set: Pay\n"),
         1000ms, 6, true, 1.0},
        {"terminated", RunOutcome::Terminated(), 60000ms, LastResultTerminated, true, 60.0},
        {"not started", RunOutcome::NotStarted(QStringLiteral("No such file")), std::nullopt,
         LastResultNotStarted, true, 0.0},
        {"interrupted", RunOutcome::Interrupted(0), 500ms, LastResultInterrupted, true, 0.5},
    };
    // RunCount counts every finished run, started or not, so this counter grows on every row.
    std::uint32_t runs = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        published.clear();
        // Every row goes through queued and running to finished, so the first three State
        // publications are the same on each row.
        Tell(TaskRunState::Queued);
        Tell(TaskRunState::Running);
        const RunRecord run = Run(row.outcome, row.ranFor);
        Finished(run);
        ++runs;

        EXPECT_EQ(TagText(ValueOf(QStringLiteral("State"))), QStringLiteral("idle"));
        EXPECT_TRUE(ValueOf(QStringLiteral("LastResult")) == OpcValue(row.lastResult));
        // The error text is empty exactly when the run succeeded.
        EXPECT_EQ(TagText(ValueOf(QStringLiteral("LastError"))).isEmpty(), !row.hasError);
        // Our own words: what the generator said stays in the log and the history.
        EXPECT_EQ(TagText(ValueOf(QStringLiteral("LastError"))), row.outcome.StatusText());
        // The number the database quoted in the failing row must not reach the item.
        EXPECT_FALSE(TagText(ValueOf(QStringLiteral("LastError"))).contains(u"4711"));
        // The duration is ranFor in seconds: 2500 ms gives 2.5, and a run with no start gives 0.0.
        EXPECT_TRUE(ValueOf(QStringLiteral("LastDuration")) == OpcValue(row.duration));
        EXPECT_TRUE(ValueOf(QStringLiteral("RunCount")) == OpcValue(runs));
        // A run that never started is dated by its request.
        EXPECT_TRUE(ValueOf(QStringLiteral("LastRun")) ==
                    OpcValue(ToUtcTicks(run.ended.value_or(run.queued))));
        ASSERT_GE(published.size(), 3u);
        EXPECT_EQ(published[0],
                  std::make_pair(QStringLiteral("State"), OpcValue(QStringLiteral("queued"))));
        EXPECT_EQ(published[1],
                  std::make_pair(QStringLiteral("State"), OpcValue(QStringLiteral("running"))));
        EXPECT_EQ(published[2],
                  std::make_pair(QStringLiteral("State"), OpcValue(QStringLiteral("idle"))));
        EXPECT_TRUE(PublishedLeaves().contains(QStringLiteral("RunCount")));
        // Moves the clock on, so the next row's times differ from this row's.
        clock.Advance(1h);
    }
}

TEST_F(TaskStatusItems, OnlyChangedItemsArePublished)
{
    Tell(TaskRunState::Queued);
    // The second notice finds State already queued and publishes nothing.
    Tell(TaskRunState::Queued);
    EXPECT_EQ(PublishedLeaves(), QStringList{QStringLiteral("State")});

    published.clear();
    // From queued to idle after a success, State, LastRun, LastDuration and RunCount change; the
    // record lists no files, so LastFile stays empty.
    Finished(Run(RunOutcome::Success(), 1000ms));
    EXPECT_EQ(PublishedLeaves(),
              (QStringList{QStringLiteral("State"), QStringLiteral("LastRun"),
                           QStringLiteral("LastDuration"), QStringLiteral("RunCount")}))
        << "LastResult stays 0 and LastError empty after a success";
}

TEST_F(TaskStatusItems, LastFileIsTheFileARunWroteLast)
{
    RunRecord wrote = Run(RunOutcome::Success(), 1000ms);
    // A single file, so it is both the first and the last one written.
    wrote.files = {QStringLiteral("/srv/reports/2026-12-13.pdf")};
    Finished(wrote);
    EXPECT_EQ(TagText(ValueOf(QStringLiteral("LastFile"))), wrote.files[0]);
    EXPECT_TRUE(PublishedLeaves().contains(QStringLiteral("LastFile")));

    // A run that wrote nothing leaves the file that is there to read.
    published.clear();
    // This failed run lists no files, so LastFile keeps the earlier path and is not republished.
    Finished(Run(RunOutcome::Ended(6), 1000ms));
    EXPECT_EQ(TagText(ValueOf(QStringLiteral("LastFile"))), wrote.files[0]);
    EXPECT_FALSE(PublishedLeaves().contains(QStringLiteral("LastFile")));
}

TEST_F(TaskStatusItems, AnEditKeepsTheTasksOwnStatusUnderItsNewName)
{
    // Leaves LastResult 3 and then a queued state, so there is status to carry across the edit.
    Finished(Run(RunOutcome::Ended(3), 1000ms));
    Tell(TaskRunState::Queued);
    const TaskRunStatus before = task.RunStatus();
    const std::int32_t oldHandle = Item(QStringLiteral("Отчет.State"))->Handle();

    // The editor's copy starts from nothing of the run status.
    TLaunchTask copy(clock);
    copy.Assign(task);
    EXPECT_EQ(copy.RunStatus(), TaskRunStatus{});
    copy.SetName(QStringLiteral("Смена"));
    // The planned task keeps its own status while taking the new name, and its items are rebuilt
    // under that name with that status.
    planner.ReplaceTask(task, copy);

    EXPECT_EQ(task.RunStatus(), before);
    EXPECT_EQ(TagsList->FindByItemId(QStringLiteral("Отчет.State")), nullptr);
    const TTag* state = TagsList->FindByItemId(QStringLiteral("Смена.State"));
    ASSERT_NE(state, nullptr);
    // A greater handle shows the status items were made afresh, not renamed in place.
    EXPECT_GT(state->Handle(), oldHandle);
    EXPECT_EQ(TagText(state->GetValue()), QStringLiteral("queued"));
    EXPECT_TRUE(TagsList->FindByItemId(QStringLiteral("Смена.LastResult"))->GetValue() ==
                OpcValue(qint32{3}));
    EXPECT_TRUE(TagsList->FindByItemId(QStringLiteral("Смена.RunCount"))->IsReadOnly());
    // The old name's items are gone, so the count is still 3 + 7.
    EXPECT_EQ(TagsList->Count(), 3 + 7);
}

TEST_F(TaskStatusItems, TheWritingClientIsNamedOnlyInTheRequestItCommanded)
{
    // With no schedule, only the Execute write can make the task due.
    task.interval = IntervalNone;
    ClientWrites(Item(QStringLiteral("Отчет.Execute")), true, QStringLiteral("SCADA пульт"));
    const auto commanded = task.DueRequest();
    ASSERT_TRUE(commanded);
    EXPECT_EQ(commanded->client, QStringLiteral("SCADA пульт"));
    EXPECT_TRUE(Item(QStringLiteral("Отчет.Execute"))->WrittenBy.isEmpty());

    // The first DueRequest took the command; now a once-schedule at the fixture clock's own date
    // and hour makes the task due, so the request names no client.
    task.interval = IntervalOnce;
    task.year = 2026, task.month = 3, task.day = 1, task.hour = 12;
    const auto scheduled = task.DueRequest();
    ASSERT_TRUE(scheduled);
    EXPECT_EQ(scheduled->client, QString()) << "the schedule made this one due";
}

} // namespace
