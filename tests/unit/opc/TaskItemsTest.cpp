// A task's command, path and parameter items: what clients see of a planned
// task and how their writes reach it through the Planner.

#include "Log.h"
#include "PlannerItemsFixture.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <ctime>
#include <vector>

namespace {

struct Published {
    QString itemId;
    OpcValue value;
    std::uint16_t quality;
    FileTime time;
};

class TaskItemsTest : public PlannerItemsFixture {
protected:
    // Sets the zone through TZ and reloads it with tzset before the clock is set, so SetLocal and
    // the published UTC time stamps agree on every machine, whatever zone it runs in.
    TaskItemsTest()
    {
        // The published time stamps are UTC: fix the local zone they convert from.
        qputenv("TZ", "Europe/Moscow");
        tzset();
        // Each test starts at this local reading; tests that check time stamps set their own
        // reading or instant before writing.
        clock.SetLocal({2026, 3, 1, 12, 0, 0, 0});
    }

    // A task with parameters, planned and published.
    TLaunchTask& AddTask(const QString& name, const QList<std::pair<QString, QString>>& params)
    {
        auto task = std::make_unique<TLaunchTask>(clock);
        task->SetName(name);
        for (const auto& [key, value] : params)
            task->AddParam(key, value);
        // The reference is taken before the move: afterwards task is empty, while the object stays
        // where it is under the Planner's ownership, so the reference holds until the task is
        // removed.
        TLaunchTask& added = *task;
        planner.AddTask(std::move(task));
        return added;
    }
    using PlannerItemsFixture::AddTask;

    // Records every publication of the item, as a subscribed client item would see it.
    void Subscribe(TTag* tag)
    {
        // ASSERT_NE only returns from this helper, so a missing item stops the subscription but
        // not the calling test; that test's own checks then fail.
        ASSERT_NE(tag, nullptr);
        const QString itemId = tag->ItemId();
        // This replaces whatever callback the item had, so subscribing twice to one item still
        // gives one record per publication.
        tag->OnDataChange = [this, itemId](const OpcValue& value, std::uint16_t quality,
                                           FileTime time) {
            published.push_back({itemId, value, quality, time});
        };
    }

    // The task's command, path and parameter items, without its status.
    QStringList ItemIds(const TLaunchTask& task) const
    {
        QStringList ids;
        // ItemsOf gives null for a task the Planner does not hold, such as an editor's copy, and
        // the list is then empty.
        const TaskItems* own = items.ItemsOf(task);
        if (!own)
            return ids;
        for (int i = 0; i < own->Items().Count(); ++i) {
            // Items are laid out as the three command and path items, then the seven status items,
            // then one per parameter, so indices 3 to 9 are skipped. A task with one parameter has
            // eleven items and yields indices 0, 1, 2 and 10.
            if (i < 3 || i >= 3 + 7)
                ids << own->Items().Items(i)->ItemId();
        }
        return ids;
    }

    // Filled by Subscribe's callbacks in publication order; tests clear it to look at later
    // publications alone.
    std::vector<Published> published;
};

TEST_F(TaskItemsTest, ATaskPublishesItsCommandPathAndParameterItems)
{
    // The name carries markup characters and quotes, and the second parameter has an empty key;
    // the checks below show that key gets no item.
    TLaunchTask& task = AddTask(QStringLiteral("Отчёт <&> \"1\""),
                                {{QStringLiteral("Дата"), QStringLiteral("01.03.2026")},
                                 {QString(), QStringLiteral("ignored")}});

    const QString name = task.Name();
    EXPECT_EQ(ItemIds(task),
              (QStringList{name + QStringLiteral(".Execute"), name + QStringLiteral(".ExportPath"),
                           name + QStringLiteral(".Path"), name + QStringLiteral(".Params.Дата")}));
    EXPECT_EQ(task.ParamKeys, QStringList{QStringLiteral("Дата")});
    for (const QString& id : ItemIds(task)) {
        const TTag* tag = Item(id);
        ASSERT_NE(tag, nullptr) << id;
        EXPECT_EQ(tag->Quality, TTag::QualityGood);
        EXPECT_FALSE(tag->IsReadOnly());
    }
    EXPECT_EQ(Item(name + QStringLiteral(".Execute"))->Type(),
              static_cast<std::uint16_t>(OpcVarType::Boolean));
    EXPECT_EQ(Item(name + QStringLiteral(".Path"))->desc, QStringLiteral("Путь к файлу с отчетом"));
    EXPECT_EQ(TagText(Item(name + QStringLiteral(".Params.Дата"))->GetValue()),
              QStringLiteral("01.03.2026"));
    // This task's three command and path items and one parameter, plus its seven status items: 4 +
    // 7 = 11 in the shared list.
    EXPECT_EQ(TagsList->Count(), 4 + 7);
}

TEST_F(TaskItemsTest, OnlyPlannedTasksHaveItems)
{
    // A parameter with an empty value still gets an item, giving 3 + 1 + 7 = 11.
    TLaunchTask& listed = AddTask(QStringLiteral("Задача"), {{QStringLiteral("k"), {}}});
    const int listedCount = 4 + 7;
    ASSERT_EQ(TagsList->Count(), listedCount);
    {
        // The editor's copy.
        TLaunchTask copy(clock);
        copy.Assign(listed);
        copy.AddParam(QStringLiteral("k2"), QStringLiteral("v2"));
        // The change notice is sent while the copy lives, so an extra item would show here if
        // copies were picked up; items follow only the Planner's tasks.
        emit planner.tasksChanged();
        EXPECT_EQ(items.ItemsOf(copy), nullptr);
        EXPECT_EQ(TagsList->Count(), listedCount);
    }
    EXPECT_EQ(TagsList->Count(), listedCount) << "closing the copy removes nothing";
}

TEST_F(TaskItemsTest, ClientWritesReachAnIdleTaskAtOnceAndArePublished)
{
    TLaunchTask& task =
        AddTask(QStringLiteral("Отчет"), {{QStringLiteral("A"), QStringLiteral("1")},
                                          {QStringLiteral("a"), QStringLiteral("2")}});
    // Every item but the status ones, so both parameter items are subscribed too.
    for (const QString& id : ItemIds(task))
        Subscribe(Item(id));

    clock.SetLocal({2026, 3, 1, 12, 0, 5, 0});
    // Each write goes through the Planner to the idle task at once and is published in write
    // order, which is the order checked below.
    ClientWrites(Item(QStringLiteral("Отчет.ExportPath")), QStringLiteral("C:\\out\\r.pdf"));
    // The trailing NUL is not kept: the task's path stops before it, and the item republishes the
    // task's value, not the written one.
    ClientWrites(Item(QStringLiteral("Отчет.Path")),
                 QStringLiteral("/reports/daily.fr3") + QChar(0));
    // The keys A and a differ only in case; the write to the second item lands on the first key,
    // so Params.A is the item published and Params.a keeps 2.
    ClientWrites(Item(QStringLiteral("Отчет.Params.a")), QStringLiteral("written"));

    EXPECT_EQ(task.path, QStringLiteral("/reports/daily.fr3"));
    EXPECT_EQ(task.exportpath, QStringLiteral("C:\\out\\r.pdf"));
    EXPECT_EQ(task.ParamValues, (QStringList{QStringLiteral("written"), QStringLiteral("2")}))
        << "the first key equal without regard to case takes the value";
    // Three writes give three publications: ExportPath, Path and Params.A.
    ASSERT_EQ(published.size(), 3u);
    EXPECT_EQ(published[0].itemId, QStringLiteral("Отчет.ExportPath"));
    EXPECT_EQ(TagText(published[0].value), QStringLiteral("C:\\out\\r.pdf"));
    EXPECT_EQ(published[0].quality, TTag::QualityGood);
    // 12:00:05 Moscow time (UTC+3) as a UTC file time.
    EXPECT_EQ(published[0].time, 134168292050000000ULL);
    EXPECT_EQ(published[1].itemId, QStringLiteral("Отчет.Path"));
    EXPECT_EQ(TagText(published[1].value), QStringLiteral("/reports/daily.fr3"))
        << "the item shows what the task took";
    // The items show what the task took, not what was written.
    EXPECT_EQ(published[2].itemId, QStringLiteral("Отчет.Params.A"));
    EXPECT_EQ(TagText(published[2].value), QStringLiteral("written"));
    EXPECT_EQ(TagText(Item(QStringLiteral("Отчет.Params.a"))->GetValue()), QStringLiteral("2"));

    published.clear();
    // Items publish only on a change of value, so a change notice after the writes must publish
    // nothing.
    emit planner.tasksChanged();
    EXPECT_TRUE(published.empty()) << "nothing changed since";
}

TEST_F(TaskItemsTest, TimeStampsInTheRepeatedAutumnHourAreTheInstantsOfTheirPublication)
{
    using namespace std::chrono;
    // The clocks went back an hour: local 02:30 came twice, an hour apart.
    const struct {
        const char* zone;
        sys_seconds first; // 02:30 in summer time
    } cases[] = {
        {"Europe/Moscow", sys_days{year{2010} / October / 30} + 22h + 30min},
        {"Europe/Berlin", sys_days{year{2026} / October / 25} + 0h + 30min},
    };
    // For each zone the summer and the winter 02:30 are published in turn, and each must carry its
    // own instant, not one reading of the shared local time.
    for (const auto& c : cases) {
        qputenv("TZ", c.zone);
        tzset();
        for (const auto instant : {c.first, c.first + 1h}) {
            // Set takes an absolute instant, not a local reading, so the two passes lie an hour
            // apart though the local clock shows the same time.
            clock.Set(instant);
            // The task is added anew on each pass and removed at its end, so the item found by
            // name is this pass's own and its only subscriber is the fresh Subscribe.
            TLaunchTask& task = AddTask(QStringLiteral("Ночная"));
            TTag* exportPath = Item(QStringLiteral("Ночная.ExportPath"));
            Subscribe(exportPath);
            ClientWrites(exportPath, QStringLiteral("/out/night.pdf"));
            ASSERT_EQ(published.size(), 1u) << c.zone;
            EXPECT_EQ(published[0].time, static_cast<FileTime>(ToUtcTicks(instant).ticks))
                << c.zone << (instant == c.first ? " summer" : " winter") << " time";
            published.clear();
            planner.RemoveTask(task);
        }
    }
    // TZ is process-wide; this puts back the fixture's zone so nothing after this test runs under
    // the last case's zone.
    qputenv("TZ", "Europe/Moscow");
    tzset();
}

TEST_F(TaskItemsTest, SettingsChangedByAnEditArePublishedWithTheEdit)
{
    TLaunchTask& task = AddTask(QStringLiteral("Отчет"));
    // Taken before the edit, to show the replacement keeps the item that clients already hold.
    const std::int32_t handle = Item(QStringLiteral("Отчет.ExportPath"))->Handle();
    Subscribe(Item(QStringLiteral("Отчет.ExportPath")));
    TLaunchTask edited(clock);
    edited.Assign(task);
    edited.exportpath = QStringLiteral("/out/changed.pdf");
    // ReplaceTask copies the edit into the planned task; with the name and parameters unchanged
    // the items stay, and only the changed export path is published.
    planner.ReplaceTask(task, edited);
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(TagText(published[0].value), QStringLiteral("/out/changed.pdf"));
    EXPECT_EQ(Item(QStringLiteral("Отчет.ExportPath"))->Handle(), handle)
        << "same name and parameters: clients keep their items";
}

TEST_F(TaskItemsTest, ANullWriteIsPublishedButNotApplied)
{
    TLaunchTask& task =
        AddTask(QStringLiteral("Отчет"), {{QStringLiteral("Key"), QStringLiteral("kept")}});
    TTag* param = Item(QStringLiteral("Отчет.Params.Key"));
    Subscribe(param);
    // Null has no text to apply, so the parameter keeps its value, yet the item still publishes
    // the null it was given.
    ClientWrites(param, OpcValue::Null());
    EXPECT_EQ(task.ParamValues, QStringList{QStringLiteral("kept")});
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(published[0].value.IsNull());
}

TEST_F(TaskItemsTest, ExecuteIsPublishedTrueWhenWrittenAndFalseOnceTheRunIsQueued)
{
    TLaunchTask& task = AddTask(QStringLiteral("Отчет"));
    // With IntervalNone only a client command can make the task due, so the request below comes
    // from the write alone.
    task.interval = IntervalNone;
    TTag* execute = Item(QStringLiteral("Отчет.Execute"));
    Subscribe(execute);
    // The third argument names the writing client; the name goes into the run request and is not
    // left on the item.
    ClientWrites(execute, true, QStringLiteral("SCADA пульт"));
    ASSERT_EQ(published.size(), 1u);
    EXPECT_TRUE(TagBoolean(published[0].value));
    EXPECT_TRUE(task.RunCommanded());
    EXPECT_TRUE(execute->WrittenBy.isEmpty()) << "the command carries the name";

    // What the tick does with it: takes the command and queues the run.
    const auto request = task.DueRequest();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->client, QStringLiteral("SCADA пульт"));
    // Queuing the run and announcing the new status is what turns Execute back to false.
    task.SetRunState(TaskRunState::Queued);
    emit planner.taskStatusChanged(&task);
    ASSERT_EQ(published.size(), 2u);
    EXPECT_FALSE(TagBoolean(published[1].value));

    // Withdrawn before a tick took it: no run.
    ClientWrites(execute, true);
    ClientWrites(execute, false);
    EXPECT_FALSE(task.RunCommanded());
}

TEST_F(TaskItemsTest, AFailingSubscriberIsLoggedAndTheOtherItemsGoOn)
{
    QTemporaryDir home;
    // Points the log at a fresh directory, so the one log file found afterwards is this test's.
    qputenv("TASKVANE_HOME", home.path().toLocal8Bit());
    StartLog();
    {
        TLaunchTask& task = AddTask(QStringLiteral("Сбойная"));
        TTag* exportPath = Item(QStringLiteral("Сбойная.ExportPath"));
        // This item's callback throws as a gone client would; the write must still reach the task
        // and the tag's LastValue.
        exportPath->OnDataChange = [](const OpcValue&, std::uint16_t, FileTime) {
            throw std::runtime_error("client gone");
        };
        // Path keeps a working subscriber, showing that the failure on ExportPath does not stop
        // later publications.
        Subscribe(Item(QStringLiteral("Сбойная.Path")));
        ClientWrites(exportPath, QStringLiteral("x"));
        ClientWrites(Item(QStringLiteral("Сбойная.Path")), QStringLiteral("y"));
        EXPECT_EQ(task.exportpath, QStringLiteral("x"));
        EXPECT_TRUE(exportPath->LastValue == OpcValue(QStringLiteral("x")));
        ASSERT_EQ(published.size(), 1u);
        EXPECT_EQ(published[0].itemId, QStringLiteral("Сбойная.Path"));
    }
    // The log is stopped and the variable unset before the file is read, so no other test writes
    // to this directory.
    StopLog();
    qunsetenv("TASKVANE_HOME");

    // Exactly one file is expected under logs, and its record names the item whose callback
    // failed.
    const QStringList logs = QDir(home.filePath(QStringLiteral("logs"))).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    QFile log(QDir(home.filePath(QStringLiteral("logs"))).filePath(logs.first()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(log.readAll())
            .contains(QStringLiteral(" - Сбой в процедуре OnDataChange - Сбойная.ExportPath\n")));
}

TEST_F(TaskItemsTest, AnEditUnderAnotherNameGivesFreshItemsUnderIt)
{
    TLaunchTask& source =
        AddTask(QStringLiteral("Источник"), {{QStringLiteral("P"), QStringLiteral("1")}});
    // Set on the planned source after adding it; the copy into the target must carry these values.
    source.path = QStringLiteral("/reports/a.fr3");
    source.period = 4;

    TLaunchTask& target = AddTask(QStringLiteral("Цель"));
    // Run fields of the target: busy, lastrun and showonce must survive the replacement, while the
    // settings come from the source.
    target.busy = true;
    target.lastrun = 45000.5;
    target.showonce = true;
    const std::int32_t oldHandle = Item(QStringLiteral("Цель.Path"))->Handle();
    // The target takes the source's name, settings and parameters, and its items are rebuilt under
    // the new name.
    planner.ReplaceTask(target, source);

    EXPECT_EQ(target.Name(), QStringLiteral("Источник"));
    EXPECT_EQ(target.period, 4);
    EXPECT_EQ(target.ParamKeys, QStringList{QStringLiteral("P")});
    EXPECT_TRUE(target.busy);
    EXPECT_EQ(target.lastrun, 45000.5);
    EXPECT_TRUE(target.showonce);
    const TTag* path = items.ItemsOf(target)->Item(QStringLiteral("Источник.Path"));
    ASSERT_NE(path, nullptr);
    // New items get handles above any given before, so a greater handle shows the item was made
    // afresh.
    EXPECT_GT(path->Handle(), oldHandle);
    EXPECT_EQ(TagText(path->GetValue()), QStringLiteral("/reports/a.fr3"));
    // Both the value served to reads and LastValue hold the source's path from the start.
    EXPECT_TRUE(path->LastValue == OpcValue(QStringLiteral("/reports/a.fr3")));
    EXPECT_EQ(ItemIds(target), ItemIds(source));
    EXPECT_EQ(Item(QStringLiteral("Цель.Path")), nullptr);
    // Both tasks share item ids now: look-ups reach the one nearer the front.
    EXPECT_EQ(Item(QStringLiteral("Источник.Path")),
              items.ItemsOf(source)->Item(QStringLiteral("Источник.Path")));
    // Each task now has 3 + 1 + 7 = 11 items; the target's old ones are gone, not left beside the
    // new.
    EXPECT_EQ(TagsList->Count(), 2 * (4 + 7));
}

TEST_F(TaskItemsTest, RemovingATaskTakesItsItemsOutOfTheList)
{
    TLaunchTask& task =
        AddTask(QStringLiteral("Первая"), {{QStringLiteral("k"), QStringLiteral("v")}});
    AddTask(QStringLiteral("Вторая"));
    // The first task has 3 + 7 + 1 = 11 items and the second 3 + 7 = 10, so 21 in all, written as
    // 7 + 2 * 7.
    EXPECT_EQ(TagsList->Count(), 7 + 2 * 7);
    planner.RemoveTask(task);
    EXPECT_EQ(TagsList->Count(), 3 + 7);
    // Once the first task's items go, the second task's move up to the front of the list.
    EXPECT_EQ(TagsList->Items(0), Item(QStringLiteral("Вторая.Execute")));
    // ClearConfiguration removes every task and with it every item.
    planner.ClearConfiguration();
    EXPECT_EQ(TagsList->Count(), 0);
}

} // namespace
