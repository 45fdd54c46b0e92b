/*
 * Tests the task items TaskvaneOpc publishes over the UA protocol core: browsing, writes that
 * reach tags and the task, run status items, guarded file paths, subscriptions and session
 * accounting. The fixture builds a temporary tree with allowed folders, forbidden ones and links
 * escaping them, and installs a file guard and a namespace invalidator on opc. It then creates the
 * server over opc and adds one task, "Отчет 1", with one parameter. Each test connects a client,
 * issues Browse, Read, Write or subscription calls, and checks tag values, task fields and
 * captured log lines. The subscription fixture moves a shared clock so that each NextCycle yields
 * one publish.
 */
#include "ClientFiles.h"
#include "ClientFolderSettings.h"
#include "FileSettingsStore.h"
#include "LaunchTask.h"
#include "LogCapture.h"
#include "Planner.h"
#include "PlannerItems.h"
#include "PublishedList.h"
#include "QtPrinters.h"
#include "Tag.h"
#include "TaskGlobals.h"
#include "TaskvaneOpc.h"
#include "UaServerFixture.h"
#include "UaStatusCodes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The leaves every task shows: its command items, then its run status.
const QStringList TaskLeaves{
    QStringLiteral("Execute"),   QStringLiteral("ExportPath"),   QStringLiteral("Path"),
    QStringLiteral("State"),     QStringLiteral("LastRun"),      QStringLiteral("LastResult"),
    QStringLiteral("LastError"), QStringLiteral("LastDuration"), QStringLiteral("RunCount"),
    QStringLiteral("LastFile"),
};

// A task published through the protocol core: TaskvaneOpc instead of the
// fixture's sample items, one client connection to it. The client logs in
// anonymously with the operate role. Files it may name are guarded as in the
// program, over a tree of its own: templates in "reports", exports in "out",
// the program folder "program", the settings store "registry".
class TaskvaneOpcUaTest : public UaServerFixture {
protected:
    TaskvaneOpcUaTest()
    {
        // mkpath creates any missing parents, so "program/reports" also makes "program"; a failed
        // mkpath shows as a test failure instead of silently breaking later cases.
        for (const char* folder : {"reports", "out", "outside", "program/reports", "registry"})
            EXPECT_TRUE(QDir().mkpath(Place(folder)));
        // Opening for writing creates an empty file, and the temporary QFile closes it at the end
        // of the statement. The existing template is what lets "reports/a.fr3" pass while
        // "reports/missing.fr3" is refused.
        for (const char* file : {"reports/a.fr3", "outside/authorized_keys", "program/taskvane.cr"})
            QFile(Place(file)).open(QIODevice::WriteOnly);
        // A file link inside the export folder that points outside it; the guard case
        // "out/keys.pdf" expects it to be refused.
        EXPECT_TRUE(QFile::link(Place("outside/authorized_keys"), Place("out/keys.pdf")));
        // A folder link inside the template folder that points outside it;
        // "reports/away/authorized_keys" expects it to be refused.
        EXPECT_TRUE(QFile::link(Place("outside"), Place("reports/away")));
        // The allowed folders go into the settings store, which the guard below is given to read.
        WriteClientFolders(settings, ClientFileUse::Template, {Place("reports")});
        WriteClientFolders(settings, ClientFileUse::Export, {Place("out")});
        // Every path a client writes is judged by ClientMayUse against the stored folders, the
        // task list, the program folder, the registry folder and the program's reports folder.
        opc.SetFileGuard([this](ClientFileUse use, const QString& path) {
            return ClientMayUse(use, path, settings, *TasksList,
                                {Place("program"), {Place("registry")}, Place("reports")});
        });
        // Held in a unique_ptr so the destructor and ASessionIsAClientUntilTheServerEnds can end
        // the server before opc and the other members go.
        server = std::make_unique<UaServer>(UaServerConfig{}, opc, now, limits);
        // Dereferences server, so the invalidator works only while the server exists; it passes
        // the fixture's current clock time.
        opc.SetNamespaceInvalidator([this] { server->InvalidateNamespace(now); });
        // The planner takes ownership on AddTask; task keeps a non-owning pointer for the tests.
        // The "Дата" parameter is what gives the task its "Params" branch.
        auto added = std::make_unique<TLaunchTask>();
        added->SetName(QStringLiteral("Отчет 1"));
        added->AddParam(QStringLiteral("Дата"), QStringLiteral("01.12.2026"));
        task = added.get();
        planner.AddTask(std::move(added));
    }
    ~TaskvaneOpcUaTest() override
    {
        // The server tells the item server of its sessions as it goes.
        connection.reset();
        server.reset();
    }

    // The editor's OK for the task with values changed by edit.
    template <typename Edit> void EditTask(Edit edit)
    {
        // The live task is copied first, so the edit goes through ReplaceTask like the editor's;
        // the subscription tests show that an edit keeping name and parameters keeps the monitored
        // items, while changed parameters make new ones.
        TLaunchTask edited;
        edited.Assign(*task);
        edit(edited);
        planner.ReplaceTask(*task, edited);
    }
    void Rename(const QString& name)
    {
        EditTask([&](TLaunchTask& edited) { edited.SetName(name); });
    }
    // The planning queue's word that the task's state changed.
    void Tell(TaskRunState state)
    {
        // The state is set before the signal, so whatever reacts to the signal reads the new
        // state.
        task->SetRunState(state);
        emit planner.taskStatusChanged(task);
    }
    static OpcValue ItemValue(const QString& itemId)
    {
        // An unknown item id yields the Null value, so comparisons on a missing tag fail instead
        // of crashing.
        const TTag* tag = TagsList->FindByItemId(itemId);
        return tag ? tag->Value : OpcValue::Null();
    }
    // Planning runs its thread, which posts to the application.
    static void EnsureApplication()
    {
        // The argument count and strings are static because QCoreApplication needs them valid for
        // its whole life; the application is made once and kept for the rest of the process.
        static int argc = 1;
        static char name[] = "unit_opcserver";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    QStringList BrowseNames(const UaNodeId& node)
    {
        QStringList names;
        // Names come back in reference order, which the tests compare against TaskLeaves as an
        // ordered list.
        for (const auto& [target, name] : BrowseResultOf(Call(client.Browse(node))).targets)
            names << name;
        return names;
    }
    quint32 WriteOne(const QString& itemId, const QString& text)
    {
        const auto statuses = StatusResults(
            Call(client.Write({{Item(itemId), UaVariant::Scalar(UaType::String, text)}})));
        // Any reply without exactly one status becomes Bad, so a malformed reply fails the
        // comparison.
        return statuses.size() == 1 ? statuses.front() : UaStatus::Bad;
    }

    QString Place(const char* relative) const
    {
        // The temporary folder is resolved first, so the paths the tests write carry no link in
        // their prefix; the only links the guard meets are the two the fixture made.
        return QFileInfo(tree.path()).canonicalFilePath() + u'/' + QLatin1String(relative);
    }

    // Declared first: members are built in order, and settings and planner already use tree
    // through Place.
    QTemporaryDir tree;
    // The store's folder is the same "registry" folder the guard is given, so writing into it as
    // an export is refused.
    FileSettingsStore settings{tree.filePath(QStringLiteral("registry"))};
    LogCapture log;
    PublishedList published;
    TaskGlobals globals;
    TaskvaneOpc opc;
    Planner planner{*TasksList, {Place("program"), &settings, Place("program")}};
    // Declared after planner, so it is built after it and destroyed before it.
    PlannerItems items{planner, *TagsList};
    TLaunchTask* task = nullptr;
};

TEST_F(TaskvaneOpcUaTest, BrowsingShowsTheTaskAsABranchOfItsTags)
{
    Connect();
    EXPECT_TRUE(
        BrowseNames(UaNodeId::Numeric(UaId::ObjectsFolder)).contains(QStringLiteral("Отчет 1")));
    // The ten fixed leaves in TaskLeaves order, then "Params" because the task has one parameter.
    EXPECT_EQ(BrowseNames(Item(QStringLiteral("Отчет 1"))),
              TaskLeaves + QStringList{QStringLiteral("Params")});
    EXPECT_EQ(BrowseNames(Item(QStringLiteral("Отчет 1.Params"))),
              QStringList{QStringLiteral("Дата")});
}

TEST_F(TaskvaneOpcUaTest, WritesReachTheItemsAndTheTaskAtOnce)
{
    Connect();
    const QString path = Place("reports/a.fr3");
    // A template inside the allowed "reports" folder, so the guard lets it through.
    EXPECT_EQ(WriteOne(QStringLiteral("Отчет 1.Path"), path), UaStatus::Good);
    // Text reaches the Boolean item as the item's own type.
    EXPECT_EQ(WriteOne(QStringLiteral("Отчет 1.Execute"), QStringLiteral("1")), UaStatus::Good);
    // No tick is needed: the write changes the tag and the task field at once.
    EXPECT_EQ(TagText(ItemValue(QStringLiteral("Отчет 1.Path"))), path);
    EXPECT_EQ(ItemValue(QStringLiteral("Отчет 1.Execute")).Type(), OpcVarType::Boolean);
    EXPECT_TRUE(TagBoolean(ItemValue(QStringLiteral("Отчет 1.Execute"))));
    EXPECT_EQ(task->path, path);
    EXPECT_TRUE(task->RunCommanded());

    // Each accepted write is logged with its item id and the stored value; the Boolean appears as
    // "True", not as the "1" written.
    const QStringList lines = log.Lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Запись в тег \"Отчет 1.Path\": ") + path))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Запись в тег \"Отчет 1.Execute\": True")))
        << lines.join(u'\n').toStdString();
}

// The program's own path, with no window: the Planner takes what a client
// writes into the task at once, unless the planning thread holds the task;
// a run command waits for the tick.
TEST_F(TaskvaneOpcUaTest, WritesReachTheTaskThroughThePlannerAtOnce)
{
    EnsureApplication();
    task->interval = IntervalNone; // due only when commanded
    Connect();

    const QString exportPath = Place("out/a.pdf");
    // An export path inside the allowed "out" folder.
    EXPECT_EQ(WriteOne(QStringLiteral("Отчет 1.ExportPath"), exportPath), UaStatus::Good);
    EXPECT_EQ(task->exportpath, exportPath) << "also while planning is stopped";
    EXPECT_EQ(WriteOne(QStringLiteral("Отчет 1.Execute"), QStringLiteral("1")), UaStatus::Good);
    // The command is stored, but the state stays Idle until a tick takes it.
    EXPECT_EQ(task->RunStatus().state, TaskRunState::Idle) << "a run command waits for planning";
    planner.StartPlanning();
    planner.Tick();
    EXPECT_EQ(task->RunStatus().state, TaskRunState::Queued) << "and is taken at its first tick";
    planner.StopPlanning();

    planner.StartPlanning();
    // Two commands before one tick: the second write does not queue a second run.
    EXPECT_EQ(WriteOne(QStringLiteral("Отчет 1.Execute"), QStringLiteral("1")), UaStatus::Good);
    EXPECT_EQ(WriteOne(QStringLiteral("Отчет 1.Execute"), QStringLiteral("1")), UaStatus::Good);
    EXPECT_EQ(task->RunStatus().state, TaskRunState::Idle) << "a run command is the tick's";
    planner.Tick();
    EXPECT_EQ(task->RunStatus().state, TaskRunState::Queued);
    // The tick that queues the run resets Execute to false and clears the command.
    EXPECT_FALSE(TagBoolean(ItemValue(QStringLiteral("Отчет 1.Execute")))) << "two writes, one run";
    EXPECT_FALSE(task->RunCommanded());
    planner.StopPlanning();

    planner.StartPlanning();
    // While busy, the write is still answered Good, but the task field keeps its old value until a
    // tick after busy is cleared.
    task->busy = true; // as while the planning thread runs it
    const QString path = Place("reports/a.fr3");
    EXPECT_EQ(WriteOne(QStringLiteral("Отчет 1.Path"), path), UaStatus::Good);
    EXPECT_TRUE(task->path.isEmpty()) << "the running task keeps its settings";
    task->busy = false;
    planner.Tick();
    EXPECT_EQ(task->path, path) << "taken in once the task is idle";
    planner.StopPlanning();
}

TEST_F(TaskvaneOpcUaTest, RunStatusItemsAreReadOnlyWithTheirDataTypes)
{
    Connect();
    // Each status leaf with the numeric data type id its DataType attribute must report.
    const std::pair<const char*, quint32> statusItems[] = {
        {"State", UaId::String},     {"LastRun", UaId::DateTime},    {"LastResult", UaId::Int32},
        {"LastError", UaId::String}, {"LastDuration", UaId::Double}, {"RunCount", UaId::UInt32},
        {"LastFile", UaId::String},
    };
    for (const auto& [leaf, dataType] : statusItems) {
        const QString itemId = QStringLiteral("Отчет 1.") + QLatin1String(leaf);
        SCOPED_TRACE(itemId.toStdString());
        EXPECT_EQ(ReadOne(Item(itemId), UaAttribute::DataType).value,
                  UaVariant::Scalar(UaType::NodeId, UaNodeId::Numeric(dataType)));
        // An AccessLevel of 1 carries only the CurrentRead bit, so the item is readable and not
        // writable.
        EXPECT_EQ(ReadOne(Item(itemId), UaAttribute::AccessLevel).value,
                  UaVariant::Scalar(UaType::Byte, quint64(1)));
        // The text "0" is refused by every status item whatever its type.
        EXPECT_EQ(WriteOne(itemId, QStringLiteral("0")), UaStatus::BadNotWritable);
    }
    EXPECT_EQ(ReadOne(Item(QStringLiteral("Отчет 1.State")), UaAttribute::Value).value,
              UaVariant::Scalar(UaType::String, QStringLiteral("idle")));
    // A task that has never run shows LastRun as DateTime 0.
    EXPECT_EQ(ReadOne(Item(QStringLiteral("Отчет 1.LastRun")), UaAttribute::Value).value,
              UaVariant::Scalar(UaType::DateTime, qint64(0)))
        << "no run yet: the null DateTime";
    EXPECT_EQ(task->RunStatus(), TaskRunStatus{}) << "the refused writes changed nothing";
}

TEST_F(TaskvaneOpcUaTest, AnOperatorNamesOnlyFilesInsideTheAllowedFolders)
{
    Connect();
    constexpr quint32 Denied = UaStatus::BadUserAccessDenied;
    struct Case {
        const char* item;
        QString path;
        quint32 status;
    };
    // Cases run in order and each accepted write overwrites the previous one, which fixes the
    // final task fields checked after the loop.
    const Case cases[] = {
        {"Path", Place("reports/a.fr3"), UaStatus::Good},
        {"Path", QStringLiteral("a.fr3"), UaStatus::Good}, // from the working folder
        {"Path", Place("outside/authorized_keys"), Denied},
        {"Path", Place("reports/../outside/authorized_keys"), Denied},
        {"Path", Place("reports/away/authorized_keys"), Denied},
        {"Path", Place("program/taskvane.cr"), Denied},
        {"Path", Place("reports/missing.fr3"), Denied},
        {"ExportPath", Place("out/new.pdf"), UaStatus::Good},
        {"ExportPath", QString(), UaStatus::Good}, // beside the template
        {"ExportPath", Place("out/keys.pdf"), Denied},
        {"ExportPath", Place("outside/authorized_keys"), Denied},
        {"ExportPath", Place("out/../outside/new.pdf"), Denied},
        {"ExportPath", Place("program/taskvane.cr"), Denied},
        {"ExportPath", Place("registry/values.ini"), Denied},
    };
    QStringList refusals;
    for (const Case& test : cases) {
        const QString itemId = QStringLiteral("Отчет 1.") + QLatin1String(test.item);
        SCOPED_TRACE((itemId + u' ' + test.path).toStdString());
        // Read before the write, so a refused write can be shown to leave the tag as it was.
        const QString before = TagText(ItemValue(itemId));
        EXPECT_EQ(WriteOne(itemId, test.path), test.status);
        EXPECT_EQ(TagText(ItemValue(itemId)), test.status == UaStatus::Good ? test.path : before);
        // The expected refusal line names the item and the path and marks the login as anonymous;
        // each must be logged exactly once.
        if (test.status == Denied)
            refusals << QStringLiteral("Запись пути вне разрешённых папок отклонена \"%1\" "
                                       "(анонимный вход): %2")
                            .arg(itemId, test.path);
    }
    // Only what passed reaches the task.
    EXPECT_EQ(task->path, QStringLiteral("a.fr3"));
    EXPECT_EQ(task->exportpath, QString());

    const QStringList lines = log.Lines();
    for (const QString& refusal : refusals)
        EXPECT_EQ(lines.count(refusal), 1) << refusal.toStdString();
    // The refusal must not also produce the ordinary "stored" log line.
    EXPECT_FALSE(lines.contains(QStringLiteral("Запись в тег \"Отчет 1.Path\": ") +
                                Place("program/taskvane.cr")))
        << "a refused write is not logged as stored";
}

TEST_F(TaskvaneOpcUaTest, LastErrorGivesOurOwnWordsAndNoRowTheDatabaseQuoted)
{
    Connect();
    // As the generator ends when SQLite refuses a query and quotes the row it read.
    const RunOutcome outcome =
        RunOutcome::Ended(6, "docvane: data set \"Pay\": JSON path error near 'Ivanov earns 4711'\n"
                             "docvane: failed data set: Pay\n");
    // The run is finished and the signal is emitted by hand, as the planner would.
    task->RunFinished({.task = task->Name(), .outcome = outcome});
    emit planner.taskStatusChanged(task);
    // LastError holds a fixed phrase naming only the data set "Pay"; none of the quoted row text
    // reaches clients.
    EXPECT_EQ(ReadOne(Item(QStringLiteral("Отчет 1.LastError")), UaAttribute::Value).value,
              UaVariant::Scalar(UaType::String, QStringLiteral("ошибка набора данных: Pay")));
    // LastResult carries the exit code.
    EXPECT_EQ(ReadOne(Item(QStringLiteral("Отчет 1.LastResult")), UaAttribute::Value).value,
              UaVariant::Scalar(UaType::Int32, qint64(6)));
}

TEST_F(TaskvaneOpcUaTest, TheClientWhoseWriteMadeTheTaskDueIsNamedBySession)
{
    Connect(); // the session name "test"
    task->interval = IntervalNone;
    // An interval of none means no request exists before a client asks.
    EXPECT_EQ(task->DueRequest(), std::nullopt);
    ASSERT_EQ(WriteOne(QStringLiteral("Отчет 1.Execute"), QStringLiteral("true")), UaStatus::Good);
    // DueRequest hands over the request once: the second call below returns nothing.
    const auto request = task->DueRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->requester, RunRequester::OpcClient);
    EXPECT_EQ(request->client, QStringLiteral("test"));
    EXPECT_EQ(task->DueRequest(), std::nullopt);
}

TEST_F(TaskvaneOpcUaTest, ItemIdsAreCaseSensitive)
{
    Connect();
    // Only the id's case differs from "Execute", and the write is refused as unknown without
    // commanding a run.
    EXPECT_EQ(WriteOne(QStringLiteral("Отчет 1.execute"), QStringLiteral("1")),
              UaStatus::BadNodeIdUnknown);
    EXPECT_FALSE(task->RunCommanded());
    // The unknown id is logged with OPC_E_INVALIDITEMID and the id as written.
    EXPECT_TRUE(log.Lines().contains(QStringLiteral("OPC_E_INVALIDITEMID - Отчет 1.execute")));
}

TEST_F(TaskvaneOpcUaTest, BrowsingShowsANewSetOfTagsOnlyAfterInvalidateNamespace)
{
    Connect();
    const UaNodeId objects = UaNodeId::Numeric(UaId::ObjectsFolder);
    ASSERT_TRUE(BrowseNames(objects).contains(QStringLiteral("Отчет 1")));

    // Renaming alone leaves the browsed tree unchanged until the namespace is invalidated.
    Rename(QStringLiteral("Отчет 2"));
    EXPECT_TRUE(BrowseNames(objects).contains(QStringLiteral("Отчет 1")));
    InvalidateNamespace();
    const QStringList names = BrowseNames(objects);
    EXPECT_TRUE(names.contains(QStringLiteral("Отчет 2")));
    EXPECT_FALSE(names.contains(QStringLiteral("Отчет 1")));
}

TEST_F(TaskvaneOpcUaTest, TasksOfOneNameLeaveEveryTaskBrowsableAndAreLogged)
{
    // As read from a file that holds one name twice.
    for (const char* name : {"Отчет 1", "Смена"}) {
        auto added = std::make_unique<TLaunchTask>();
        added->SetName(QString::fromUtf8(name));
        planner.AddTask(std::move(added));
    }
    Connect();
    const QStringList roots = BrowseNames(UaNodeId::Numeric(UaId::ObjectsFolder));
    EXPECT_TRUE(roots.contains(QStringLiteral("Отчет 1")));
    EXPECT_TRUE(roots.contains(QStringLiteral("Смена")));
    // The duplicated name appears once among the roots.
    EXPECT_EQ(roots.count(QStringLiteral("Отчет 1")), 1);
    // The browsable items are the first task's, shown by its "Params" branch, which the second
    // task lacks.
    EXPECT_EQ(BrowseNames(Item(QStringLiteral("Отчет 1"))),
              TaskLeaves + QStringList{QStringLiteral("Params")})
        << "the items of the first task, which clients reach";
    EXPECT_EQ(BrowseNames(Item(QStringLiteral("Смена"))), TaskLeaves);
    QStringList duplicates;
    // The logged list holds the ten leaves in TaskLeaves order; the first task's parameter is not
    // duplicated, so "Params" is not in it.
    for (const QString& leaf : TaskLeaves)
        duplicates << QStringLiteral("Отчет 1.") + leaf;
    EXPECT_TRUE(log.Lines().contains(
        QStringLiteral("Повторяющиеся идентификаторы тегов (задачи с одинаковыми именами), OPC "
                       "клиентам видны только первые: ") +
        duplicates.join(QStringLiteral(", "))));
}

// A subscription over the task's items, published when the test moves the clock.
class TaskvaneOpcSubscriptionTest : public TaskvaneOpcUaTest {
protected:
    void SetUp() override
    {
        Connect();
        // Requested with 100, the step in milliseconds by which NextCycle moves the clock.
        const Reply created = Call(client.CreateSubscription(100));
        ASSERT_EQ(UaTestClient::ResultOf(created), UaStatus::Good);
        // The subscription id is read from the reply payload and used by Monitor.
        subscription = UaTestClient::Payload(created).ReadUInt32();
    }

    quint32 Monitor(const QString& itemId, quint32 clientHandle)
    {
        UaTestClient::ItemToMonitor item;
        item.node = Item(itemId);
        item.clientHandle = clientHandle;
        const auto created =
            UaTestClient::CreatedItemsOf(Call(client.CreateMonitoredItems(subscription, {item})));
        EXPECT_EQ(created.size(), 1u);
        // A missing result becomes Bad, so the caller's status comparison fails.
        return created.empty() ? UaStatus::Bad : created.front().status;
    }

    // What one publishing cycle reports: (client handle, status, value).
    using Reported = std::vector<std::tuple<quint32, quint32, UaVariant>>;
    Reported NextCycle()
    {
        Reported reported;
        // The publish request is queued first so the server has one to answer when its timer falls
        // due after the clock moves.
        Exchange(client.Publish());
        now += std::chrono::milliseconds(100);
        server->ProcessTimers(now);
        for (const Reply& reply : client.Receive(connection->TakeBytesToSend())) {
            for (const auto& notification :
                 UaTestClient::PublishResultOf(reply).message.notifications) {
                reported.emplace_back(notification.clientHandle,
                                      notification.value.status.value_or(UaStatus::Good),
                                      notification.value.value);
            }
        }
        return reported;
    }

    static UaVariant Boolean(bool value) { return UaVariant::Scalar(UaType::Boolean, value); }
    static UaVariant Text(const QString& text) { return UaVariant::Scalar(UaType::String, text); }

    quint32 subscription = 0;
};

TEST_F(TaskvaneOpcSubscriptionTest, ExecuteShowsTrueFromTheWriteUntilTheTickQueuesTheRun)
{
    EnsureApplication();
    task->interval = IntervalNone;
    ASSERT_EQ(Monitor(QStringLiteral("Отчет 1.Execute"), 7), UaStatus::Good);
    // The first cycle after monitoring reports the current value.
    EXPECT_EQ(NextCycle(), (Reported{{7, UaStatus::Good, Boolean(false)}}));

    ASSERT_EQ(WriteOne(QStringLiteral("Отчет 1.Execute"), QStringLiteral("1")), UaStatus::Good);
    EXPECT_EQ(NextCycle(), (Reported{{7, UaStatus::Good, Boolean(true)}}));
    // An unchanged value sends no notification, so true stays shown.
    EXPECT_TRUE(NextCycle().empty()) << "shown until a tick takes it";
    planner.StartPlanning();
    planner.Tick();
    EXPECT_EQ(task->RunStatus().state, TaskRunState::Queued);
    // The tick that queues the run resets Execute, which is reported as false.
    EXPECT_EQ(NextCycle(), (Reported{{7, UaStatus::Good, Boolean(false)}}));
    planner.StopPlanning();
}

TEST_F(TaskvaneOpcSubscriptionTest, ARunIsFollowedThroughItsStateAndLastResult)
{
    ASSERT_EQ(Monitor(QStringLiteral("Отчет 1.State"), 1), UaStatus::Good);
    ASSERT_EQ(Monitor(QStringLiteral("Отчет 1.LastResult"), 2), UaStatus::Good);
    ASSERT_EQ(Monitor(QStringLiteral("Отчет 1.RunCount"), 3), UaStatus::Good);
    // The initial values of all three items arrive in one cycle, in client handle order.
    EXPECT_EQ(NextCycle(),
              (Reported{{1, UaStatus::Good, Text(QStringLiteral("idle"))},
                        {2, UaStatus::Good, UaVariant::Scalar(UaType::Int32, qint64(0))},
                        {3, UaStatus::Good, UaVariant::Scalar(UaType::UInt32, quint64(0))}}));

    // Each state change is reported in the next cycle; LastResult and RunCount stay unchanged, so
    // they send nothing.
    Tell(TaskRunState::Queued);
    EXPECT_EQ(NextCycle(), (Reported{{1, UaStatus::Good, Text(QStringLiteral("queued"))}}));
    Tell(TaskRunState::Running);
    EXPECT_EQ(NextCycle(), (Reported{{1, UaStatus::Good, Text(QStringLiteral("running"))}}));
    // A run ending three seconds after it started, with exit code 2.
    RunRecord run;
    run.queued = now;
    run.started = now;
    run.ended = now + std::chrono::seconds(3);
    run.outcome = RunOutcome::Ended(2, "template missing\n");
    task->RunFinished(run);
    emit planner.taskStatusChanged(task);
    // Finishing the run returns the state to idle, sets LastResult to 2 and raises RunCount from 0
    // to 1, all in one cycle.
    EXPECT_EQ(NextCycle(),
              (Reported{{1, UaStatus::Good, Text(QStringLiteral("idle"))},
                        {2, UaStatus::Good, UaVariant::Scalar(UaType::Int32, qint64(2))},
                        {3, UaStatus::Good, UaVariant::Scalar(UaType::UInt32, quint64(1))}}));
}

TEST_F(TaskvaneOpcSubscriptionTest, AnEditKeepingNameAndParametersKeepsTheItemsClientsMonitor)
{
    ASSERT_EQ(Monitor(QStringLiteral("Отчет 1.Path"), 1), UaStatus::Good);
    NextCycle();

    // Name and parameters stay the same, so the monitored item survives invalidation and reports
    // the new path.
    EditTask([](TLaunchTask& edited) { edited.path = QStringLiteral("/srv/edited.fr3"); });
    opc.InvalidateNamespace();
    EXPECT_EQ(NextCycle(),
              (Reported{{1, UaStatus::Good, Text(QStringLiteral("/srv/edited.fr3"))}}));
}

TEST_F(TaskvaneOpcSubscriptionTest, AnEditedTasksOldItemReportsABadStatusAndCanBeAddedAgain)
{
    ASSERT_EQ(Monitor(QStringLiteral("Отчет 1.Path"), 1), UaStatus::Good);
    NextCycle();

    // The editor's OK with other parameters: new items under the same ids.
    EditTask([](TLaunchTask& edited) {
        edited.path = QStringLiteral("/srv/edited.fr3");
        edited.AddParam(QStringLiteral("Смена"), QStringLiteral("2"));
    });
    opc.InvalidateNamespace();
    // The dead item reports BadNodeIdUnknown once with no value; the next cycle sends nothing
    // more.
    EXPECT_EQ(NextCycle(), (Reported{{1, UaStatus::BadNodeIdUnknown, UaVariant()}}));
    EXPECT_TRUE(NextCycle().empty());

    // A new monitored item on the same id is accepted and reports the edited value.
    ASSERT_EQ(Monitor(QStringLiteral("Отчет 1.Path"), 2), UaStatus::Good);
    EXPECT_EQ(NextCycle(),
              (Reported{{2, UaStatus::Good, Text(QStringLiteral("/srv/edited.fr3"))}}));
}

TEST_F(TaskvaneOpcUaTest, ASessionIsAClientUntilTheServerEnds)
{
    std::vector<bool> told;
    // Records each change the hook reports, to check that connecting and ending the server each
    // report exactly once.
    opc.SetClientsConnectedHook([&](bool connected) { told.push_back(connected); });
    Connect();
    EXPECT_EQ(OpcClientCount, 1);
    EXPECT_EQ(told, std::vector<bool>{true});

    connection.reset();
    server.reset();
    EXPECT_EQ(OpcClientCount, 0);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
    // Connecting, the session name "test" and the disconnect each give one log line, in that
    // order.
    EXPECT_EQ(log.Lines(), (QStringList{QStringLiteral("Подключение OPC клиента"),
                                        QStringLiteral("Имя OPC клиента: test"),
                                        QStringLiteral("Отключение OPC клиента: test")}));
}

} // namespace
