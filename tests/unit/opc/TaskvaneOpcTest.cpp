/*
 * Tests the item server that stands between OPC clients and the process-wide TagsList: lookups by
 * item id, reads converted to each tag's type, writes that convert, store and log, a file guard on
 * path items, enumeration, and pushed changes delivered through each tag's OnDataChange. The
 * fixture points the global TagsList at a list of its own for each test and sets it back to null
 * afterwards, while owned keeps the tags alive. Each test checks what the server logged through a
 * LogCapture, and time comes from a FakeClock, on which the minute-long refusal summaries depend.
 * Only one server may exist at a time, and the global OpcServer follows its lifetime.
 */
#include "TaskvaneOpc.h"

#include "FakeClock.h"
#include "LogCapture.h"
#include "OpcError.h"
#include "QtPrinters.h"
#include "Tag.h"
#include "TagsList.h"

#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

// The code of the OpcError that call throws; 0 when it throws none.
template <typename Call> quint32 ErrorCodeOf(Call&& call)
{
    // Only OpcError is caught; any other exception passes on to the test and fails it there.
    try {
        call();
    } catch (const OpcError& error) {
        return error.Code();
    }
    return 0;
}

// An item server over a TagsList of its own, with the log captured.
class TaskvaneOpcTest : public ::testing::Test {
protected:
    // The destructor sets the global back to null, so no later test finds a list that is gone.
    TaskvaneOpcTest() { TagsList = &tags; }
    ~TaskvaneOpcTest() override { TagsList = nullptr; }

    template <typename Tag>
    Tag& Add(const QString& itemId, OpcVarType type, const OpcValue& value, bool readOnly = false,
             const QString& desc = {})
    {
        auto tag = std::make_unique<Tag>();
        tag->SetItemId(itemId);
        tag->SetType(static_cast<std::uint16_t>(type));
        tag->SetValue(value);
        tag->ReadOnly = readOnly;
        tag->desc = desc;
        tag->Quality = TTag::QualityGood;
        Tag& added = *tag;
        // The list gets the raw pointer while owned keeps the object, so both stay valid until the
        // fixture ends.
        tags.Add(tag.get());
        owned.push_back(std::move(tag));
        return added;
    }
    TSystemTag& AddSystem(const QString& itemId, OpcVarType type, const OpcValue& value)
    {
        return Add<TSystemTag>(itemId, type, value);
    }

    // What a task does when it publishes a changed tag.
    static void Publish(TTag& tag, FileTime time)
    {
        // OnDataChange stays empty until StartItemUpdates sets it, so publishing an unsubscribed
        // tag reaches no one.
        if (tag.OnDataChange)
            tag.OnDataChange(tag.GetValue(), tag.Quality, time);
    }

    // Declared first, so it is built before the server and destroyed after it, and catches every
    // record the server writes.
    LogCapture log;
    // Declared before tags, so the list is destroyed first and never holds pointers to freed tags.
    std::vector<std::unique_ptr<TTag>> owned;
    TTagsList tags{false};
    // The server is built with this clock, so the clock must be declared before it.
    FakeClock clock{SystemTimePoint(std::chrono::hours(24 * 365 * 50))};
    TaskvaneOpc server{clock};
};

TEST_F(TaskvaneOpcTest, LookupAnswersHandleDescriptionAndRights)
{
    const TTag& readOnly = Add<TSystemTag>(QStringLiteral("A.Count"), OpcVarType::UInt16,
                                           std::uint16_t{5}, true, QStringLiteral("Счетчик"));
    const TTag& writable = Add<TSimpleTag>(QStringLiteral("A.Params.Дата"), OpcVarType::String,
                                           QStringLiteral("x"), false, QStringLiteral("Дата"));

    OpcItemProperties properties;
    // A read-only tag answers access rights 1 and a writable one 3, and each lookup returns the
    // tag's handle.
    EXPECT_EQ(server.LookupItem(QStringLiteral("A.Count"), properties), readOnly.Handle());
    EXPECT_EQ(properties.description, QStringLiteral("Счетчик"));
    EXPECT_EQ(properties.accessRights, 1u);
    EXPECT_EQ(server.LookupItem(QStringLiteral("A.Params.Дата"), properties), writable.Handle());
    EXPECT_EQ(properties.description, QStringLiteral("Дата"));
    EXPECT_EQ(properties.accessRights, 3u);
    // Successful lookups write nothing to the log.
    EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(TaskvaneOpcTest, UnknownItemIdsAreLoggedAndInvalid)
{
    AddSystem(QStringLiteral("Задача 1.Execute"), OpcVarType::Boolean, false);

    // Item ids compare exactly: letter case and the whole id count.
    const QStringList unknown = {QStringLiteral("Задача 1.execute"), QStringLiteral("Задача 1"),
                                 QStringLiteral("Задача 1.Execute "), QString()};
    // Each id differs from the registered one by case, a missing leaf, a trailing space or being
    // empty; each fails with InvalidItemId and is logged with the id as given, the empty one
    // leaving only the prefix.
    for (const QString& itemId : unknown) {
        OpcItemProperties properties;
        EXPECT_EQ(ErrorCodeOf([&] { server.LookupItem(itemId, properties); }),
                  OpcResult::InvalidItemId)
            << itemId.toStdString();
    }
    EXPECT_EQ(log.Lines(), (QStringList{QStringLiteral("OPC_E_INVALIDITEMID - Задача 1.execute"),
                                        QStringLiteral("OPC_E_INVALIDITEMID - Задача 1"),
                                        QStringLiteral("OPC_E_INVALIDITEMID - Задача 1.Execute "),
                                        QStringLiteral("OPC_E_INVALIDITEMID - ")}));
}

TEST_F(TaskvaneOpcTest, DuplicateItemIdsReachTheTagNearerTheFront)
{
    const TTag& front =
        AddSystem(QStringLiteral("A.Path"), OpcVarType::String, QStringLiteral("1"));
    // The same id again: lookup and read both reach the tag added first.
    AddSystem(QStringLiteral("A.Path"), OpcVarType::String, QStringLiteral("2"));

    OpcItemProperties properties;
    const OpcItemHandle handle = server.LookupItem(QStringLiteral("A.Path"), properties);
    EXPECT_EQ(handle, front.Handle());
    quint16 quality = 0;
    EXPECT_EQ(server.GetItemValue(handle, quality), OpcValue(QStringLiteral("1")));
}

TEST_F(TaskvaneOpcTest, ReadAnswersTheValueOfTheTagsTypeAndItsQuality)
{
    // A simple tag keeps what was written and serves it converted.
    TSimpleTag& param =
        Add<TSimpleTag>(QStringLiteral("A.Params.N"), OpcVarType::String, QStringLiteral(""));
    // The stored value is a qint32 while the tag's type is String; the read converts it to the
    // text 42.
    param.SetValue(qint32{42});
    // The read passes this quality back unchanged.
    param.Quality = 0x18;

    quint16 quality = 0;
    const OpcValue value = server.GetItemValue(param.Handle(), quality);
    EXPECT_EQ(value, OpcValue(QStringLiteral("42")));
    EXPECT_EQ(quality, 0x18);
}

TEST_F(TaskvaneOpcTest, ReadFailures)
{
    TSimpleTag& flag = Add<TSimpleTag>(QStringLiteral("A.Flag"), OpcVarType::Boolean, false);
    flag.SetValue(QStringLiteral("maybe"));

    quint16 quality = 0;
    // A handle offset past the only tag matches nothing; a stored text that cannot become Boolean
    // fails the read with TypeMismatch. Neither failed read is logged.
    EXPECT_EQ(ErrorCodeOf([&] { server.GetItemValue(flag.Handle() + 1000, quality); }),
              OpcResult::InvalidHandle);
    EXPECT_EQ(ErrorCodeOf([&] { server.GetItemValue(flag.Handle(), quality); }),
              OpcResult::TypeMismatch);
    EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(TaskvaneOpcTest, WritesReachTheTagAndAreLogged)
{
    struct Case {
        const char* name;
        OpcVarType type;
        OpcValue initial;
        OpcValue written;
        OpcValue stored;
        QString record;
    };
    const Case cases[] = {
        {"Boolean", OpcVarType::Boolean, false, OpcValue(true), true,
         QStringLiteral("Запись в тег \"T.0\": True")},
        {"text converted to the tag's type", OpcVarType::Boolean, false,
         OpcValue(QStringLiteral("1")), true, QStringLiteral("Запись в тег \"T.1\": 1")},
        {"string", OpcVarType::String, QStringLiteral(""), OpcValue(QStringLiteral("C:\\r.fr3")),
         QStringLiteral("C:\\r.fr3"), QStringLiteral("Запись в тег \"T.2\": C:\\r.fr3")},
        {"number to a string tag", OpcVarType::String, QStringLiteral(""), OpcValue(qint32(-7)),
         QStringLiteral("-7"), QStringLiteral("Запись в тег \"T.3\": -7")},
        {"word", OpcVarType::UInt16, std::uint16_t{0}, OpcValue(quint16(65535)),
         std::uint16_t{65535}, QStringLiteral("Запись в тег \"T.4\": 65535")},
    };
    QStringList records;
    int index = 0;
    // Each row gets its own tag, T.0, T.1 and so on, from the running index, which the expected
    // records name.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        TSystemTag& tag = AddSystem(QStringLiteral("T.%1").arg(index++), row.type, row.initial);
        // The write is converted to the tag's type before it is stored: the text 1 becomes true
        // and -7 becomes text. The record shows the value as written, so true appears as True.
        server.WriteItemValue(tag.Handle(), row.written);
        EXPECT_EQ(tag.Value.Type(), row.stored.Type());
        EXPECT_TRUE(tag.Value == row.stored) << DescribeValue(tag.Value).toStdString();
        records << row.record;
    }
    EXPECT_EQ(log.Lines(), records);
}

TEST_F(TaskvaneOpcTest, AValueWithoutTextIsStoredUnrecorded)
{
    TSimpleTag& param =
        Add<TSimpleTag>(QStringLiteral("A.Params.P"), OpcVarType::String, QStringLiteral("old"));

    // Null is stored as it is and, having no text, leaves no record.
    server.WriteItemValue(param.Handle(), OpcValue::Null());
    EXPECT_TRUE(param.Value.IsNull());
    EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(TaskvaneOpcTest, AConversionErrorGoesBackAndKeepsTheValue)
{
    TSystemTag& execute = AddSystem(QStringLiteral("A.Execute"), OpcVarType::Boolean, false);

    // The write is recorded even though its conversion fails; the error goes back to the caller
    // and the tag keeps false.
    EXPECT_EQ(ErrorCodeOf([&] {
                  server.WriteItemValue(execute.Handle(), OpcValue(QStringLiteral("maybe")));
              }),
              OpcResult::TypeMismatch);
    EXPECT_TRUE(execute.Value == OpcValue(false));
    EXPECT_EQ(log.Lines(), QStringList{QStringLiteral("Запись в тег \"A.Execute\": maybe")});
}

TEST_F(TaskvaneOpcTest, AWriteOfALoggedInUserNamesTheUser)
{
    TSystemTag& execute = AddSystem(QStringLiteral("A.Execute"), OpcVarType::Boolean, false);
    // The writer gives a client name and a user; both are kept on the tag, but only the user
    // appears in the record.
    server.WriteItemValueFor(execute.Handle(), OpcValue(true),
                             {QStringLiteral("Пульт"), QStringLiteral("оператор")});
    EXPECT_EQ(execute.WrittenBy, QStringLiteral("Пульт"));
    EXPECT_EQ(execute.WrittenByUser, QStringLiteral("оператор"));
    // An empty writer clears both names, and the record then names no user.
    server.WriteItemValueFor(execute.Handle(), OpcValue(false), {});
    EXPECT_EQ(execute.WrittenBy, QString());
    EXPECT_EQ(execute.WrittenByUser, QString());
    EXPECT_TRUE(execute.Value == OpcValue(false));
    EXPECT_EQ(
        log.Lines(),
        QStringList({QStringLiteral("Запись в тег \"A.Execute\": True (пользователь оператор)"),
                     QStringLiteral("Запись в тег \"A.Execute\": False")}));
}

TEST_F(TaskvaneOpcTest, APathIntoAFileTagPassesOnlyTheFileGuard)
{
    TSystemTag& path =
        AddSystem(QStringLiteral("A.Path"), OpcVarType::String, QStringLiteral("old"));
    path.fileUse = ClientFileUse::Template;
    TSystemTag& exportPath =
        AddSystem(QStringLiteral("A.ExportPath"), OpcVarType::String, QStringLiteral(""));
    exportPath.fileUse = ClientFileUse::Export;
    const OpcWriter writer{QStringLiteral("Пульт"), QStringLiteral("оператор")};
    const auto write = [&](TTag& tag, const QString& text) {
        return ErrorCodeOf([&] { server.WriteItemValueFor(tag.Handle(), OpcValue(text), writer); });
    };

    // With no guard set, every write to a path item is refused and logged; the guard is not asked,
    // as the list below shows.
    EXPECT_EQ(write(path, QStringLiteral("/r/a.fr3")), OpcResult::AccessDenied)
        << "without a guard no path passes";
    std::vector<std::pair<ClientFileUse, QString>> asked;
    // The guard gets the item's file use and the written text, and its answer decides the write;
    // here it admits only paths under /r/.
    server.SetFileGuard([&asked](ClientFileUse use, const QString& file) {
        asked.emplace_back(use, file);
        return file.startsWith(QLatin1String("/r/"));
    });
    EXPECT_EQ(write(path, QStringLiteral("/etc/passwd")), OpcResult::AccessDenied);
    EXPECT_EQ(write(exportPath, QStringLiteral("/r/a.pdf")), 0u);
    EXPECT_EQ(write(path, QStringLiteral("/r/a.fr3")), 0u);

    // Once set, the guard is asked once per write, with Template for Path and Export for
    // ExportPath.
    EXPECT_EQ(asked, (std::vector<std::pair<ClientFileUse, QString>>{
                         {ClientFileUse::Template, QStringLiteral("/etc/passwd")},
                         {ClientFileUse::Export, QStringLiteral("/r/a.pdf")},
                         {ClientFileUse::Template, QStringLiteral("/r/a.fr3")}}));
    EXPECT_EQ(TagText(path.Value), QStringLiteral("/r/a.fr3"));
    EXPECT_EQ(TagText(exportPath.Value), QStringLiteral("/r/a.pdf"));
    // Refused paths are logged with the user in quotes, admitted ones as ordinary writes.
    EXPECT_EQ(
        log.Lines(),
        QStringList({QStringLiteral("Запись пути вне разрешённых папок отклонена \"A.Path\" "
                                    "(пользователь \"оператор\"): /r/a.fr3"),
                     QStringLiteral("Запись пути вне разрешённых папок отклонена \"A.Path\" "
                                    "(пользователь \"оператор\"): /etc/passwd"),
                     QStringLiteral("Запись в тег \"A.ExportPath\": /r/a.pdf (пользователь "
                                    "оператор)"),
                     QStringLiteral("Запись в тег \"A.Path\": /r/a.fr3 (пользователь оператор)")}));
}

TEST_F(TaskvaneOpcTest, AWriteToAnUnknownHandleIsLoggedAndRefused)
{
    const TSystemTag& tag =
        AddSystem(QStringLiteral("A.Path"), OpcVarType::String, QStringLiteral(""));
    // A handle offset past the only tag's handle matches nothing.
    const OpcItemHandle gone = tag.Handle() + 1000;

    EXPECT_EQ(ErrorCodeOf([&] { server.WriteItemValue(gone, OpcValue(QStringLiteral("x"))); }),
              OpcResult::InvalidHandle);
    // The record names the handle number that was not found.
    EXPECT_EQ(log.Lines(),
              QStringList{QStringLiteral("Идентификатор тега %1 не найден").arg(gone)});
}

TEST_F(TaskvaneOpcTest, EnumerationListsEveryTagInListOrder)
{
    // Added in an order that is not alphabetical, to show that enumeration keeps list order.
    Add<TSystemTag>(QStringLiteral("B.Execute"), OpcVarType::Boolean, false, false,
                    QStringLiteral("Команда"));
    Add<TSimpleTag>(QStringLiteral("A.Params.K"), OpcVarType::String, QStringLiteral("v"), true);
    Add<TSystemTag>(QStringLiteral("A.Count"), OpcVarType::UInt16, std::uint16_t{1});

    std::vector<OpcItemEntry> entries;
    server.EnumerateItems(entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].itemId, QStringLiteral("B.Execute"));
    EXPECT_EQ(entries[0].accessRights, 3u);
    EXPECT_EQ(entries[0].description, QStringLiteral("Команда"));
    EXPECT_EQ(entries[0].type, OpcVarType::Boolean);
    EXPECT_EQ(entries[1].itemId, QStringLiteral("A.Params.K"));
    EXPECT_EQ(entries[1].accessRights, 1u);
    EXPECT_EQ(entries[1].type, OpcVarType::String);
    EXPECT_EQ(entries[2].itemId, QStringLiteral("A.Count"));
    EXPECT_EQ(entries[2].type, OpcVarType::UInt16);
    EXPECT_TRUE(server.ServerOptions().hierarchicalSpace);
}

TEST_F(TaskvaneOpcTest, PushedChangesReachTheCallbackOnlyWhileSubscribed)
{
    TSystemTag& execute = AddSystem(QStringLiteral("A.Execute"), OpcVarType::Boolean, false);
    struct Change {
        OpcValue value;
        quint16 quality;
        quint64 time;
    };
    std::vector<Change> changes;
    auto record = [&](const OpcValue& value, quint16 quality, quint64 time) {
        changes.push_back({value, quality, time});
    };

    // An unknown handle cannot be subscribed, and the call answers false.
    EXPECT_FALSE(server.StartItemUpdates(execute.Handle() + 1000, record));
    ASSERT_TRUE(server.StartItemUpdates(execute.Handle(), record));
    execute.SetValue(true);
    // The callback gets the value, quality and time exactly as they were published.
    Publish(execute, 133'000'000'000'000'000ULL);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].value, OpcValue(true));
    EXPECT_EQ(changes[0].quality, TTag::QualityGood);
    EXPECT_EQ(changes[0].time, 133'000'000'000'000'000ULL);

    // Stopping an unknown handle throws nothing and leaves the real subscription to the next call.
    server.StopItemUpdates(execute.Handle() + 1000);
    server.StopItemUpdates(execute.Handle());
    execute.SetValue(false);
    // After stopping, publications reach nobody, so the count stays at one.
    Publish(execute, 133'000'000'000'000'001ULL);
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(TaskvaneOpcTest, TheHookFollowsTheConnectedClients)
{
    std::vector<bool> told;
    // The hook is told true on every connection, not only the first, and false only when the count
    // falls to zero.
    server.SetClientsConnectedHook([&](bool connected) { told.push_back(connected); });

    // A client without a name is logged without the name suffix.
    server.ClientConnected({1, {}});
    server.ClientConnected({2, QStringLiteral("SCADA")});
    EXPECT_EQ(OpcClientCount, 2);
    EXPECT_EQ(told, (std::vector<bool>{true, true}));

    server.ClientDisconnected({2, QStringLiteral("SCADA")});
    EXPECT_EQ(OpcClientCount, 1);
    EXPECT_EQ(told, (std::vector<bool>{true, true}));

    // The last disconnection brings OpcClientCount to 0, and only this call tells the hook false.
    server.ClientDisconnected({1, {}});
    EXPECT_EQ(OpcClientCount, 0);
    EXPECT_EQ(told, (std::vector<bool>{true, true, false}));

    EXPECT_EQ(log.Lines(), (QStringList{QStringLiteral("Подключение OPC клиента"),
                                        QStringLiteral("Подключение OPC клиента: SCADA"),
                                        QStringLiteral("Отключение OPC клиента: SCADA"),
                                        QStringLiteral("Отключение OPC клиента")}));
}

TEST_F(TaskvaneOpcTest, ClientGroupAndItemEventsAreLogged)
{
    const OpcGroup group{7, 1, QStringLiteral("Группа 1")};
    const OpcGroupItem item{7, 1, QStringLiteral("Задача 1.Execute"), 3};
    // Each client, group and item event is logged by name; the numbers in the group and item
    // records do not appear.
    server.ClientNamed({1, QStringLiteral("SCADA")});
    server.GroupAdded(group);
    server.ItemAdded(item);
    server.ItemRemoved(item);
    server.GroupRemoved(group);

    EXPECT_EQ(log.Lines(), (QStringList{QStringLiteral("Имя OPC клиента: SCADA"),
                                        QStringLiteral("Добавление OPC группы: Группа 1"),
                                        QStringLiteral("Добавление OPC тега: Задача 1.Execute"),
                                        QStringLiteral("Удаление OPC тега: Задача 1.Execute"),
                                        QStringLiteral("Удаление OPC группы: Группа 1")}));
}

TEST_F(TaskvaneOpcTest, AFailedCallbackIsLoggedFromAnyThread)
{
    // CallbackFailed is called off the test thread; once the thread is joined, its record is in
    // the capture.
    std::thread delivery([this] { server.CallbackFailed({7, 1, QStringLiteral("Группа 1")}); });
    delivery.join();

    EXPECT_EQ(log.Lines(),
              QStringList{QStringLiteral("Сбой при callback вызове, отключение от OPC клиента")});
}

TEST_F(TaskvaneOpcTest, TheProcessHasOneItemServer)
{
    EXPECT_EQ(OpcServer, &server);
    // A second server while one exists throws logic_error and leaves OpcServer on the first.
    EXPECT_THROW(TaskvaneOpc second, std::logic_error);
    EXPECT_EQ(OpcServer, &server);
}

TEST_F(TaskvaneOpcTest, InvalidateNamespaceReachesTheAttachedServer)
{
    int invalidated = 0;
    InvalidateNamespace(); // nothing attached: nothing to tell
    // Once an invalidator is set, each InvalidateNamespace call reaches it once.
    server.SetNamespaceInvalidator([&] { ++invalidated; });
    InvalidateNamespace();
    EXPECT_EQ(invalidated, 1);
}

TEST(TaskvaneOpcLifetime, OpcServerIsSetForTheLifeOfTheItemServer)
{
    {
        // Built without a clock; its destruction sets OpcServer back to null.
        TaskvaneOpc server;
        EXPECT_EQ(OpcServer, &server);
    }
    EXPECT_EQ(OpcServer, nullptr);
    TaskvaneOpc again; // the one before has gone, so this one may exist
    EXPECT_EQ(OpcServer, &again);
}

} // namespace

// Each refusal once with who and from where; the same one again within a
// minute is only counted, and summarized when the minute is over.
TEST_F(TaskvaneOpcTest, RefusalsAreLoggedOnceAndTheirRepeatsSummarized)
{
    using namespace std::chrono_literals;
    const QString address = QStringLiteral("192.0.2.7");
    // Three identical refusals: the first is logged in full and the other two are only counted.
    for (int i = 0; i < 3; ++i)
        server.LoginRefused(QStringLiteral("scada"), address, OpcLoginRefusal::Denied);
    // BackedOff and Busy are refusals of other kinds, so each is logged at once; the anonymous
    // Busy names no user.
    server.LoginRefused(QStringLiteral("scada"), address, OpcLoginRefusal::BackedOff);
    server.LoginRefused(QString(), address, OpcLoginRefusal::Busy);
    // Two identical certificate refusals give one record now and one counted repeat.
    server.CertificateRefused(QStringLiteral("0A1B"), QStringLiteral("BadCertificateUntrusted"),
                              address);
    server.CertificateRefused(QStringLiteral("0A1B"), QStringLiteral("BadCertificateUntrusted"),
                              address);
    // Refused writes with and without a user differ, so both are logged.
    server.WriteRefused(QStringLiteral("Задача 1.Path"), {QStringLiteral("SCADA"), QString()});
    server.WriteRefused(QStringLiteral("Задача 1.Path"),
                        {QStringLiteral("SCADA"), QStringLiteral("scada")});
    // Within the minute no summary is due, so nothing is written.
    server.WriteRefusalSummaries(); // nothing is over yet
    // 61 seconds takes every open window past its minute.
    clock.Advance(61s);
    // One summary for each refusal that repeated: the certificate with 1 repeat and the login with
    // 2, in that order. Refusals that never repeated get no summary.
    server.WriteRefusalSummaries();
    server.WriteRefusalSummaries(); // each summary once
    // After the minute, a refusal is news again.
    server.LoginRefused(QStringLiteral("scada"), address, OpcLoginRefusal::Denied);

    const QString denied = QStringLiteral("Отказ во входе OPC клиента: пользователь \"scada\", "
                                          "адрес 192.0.2.7 (неверное имя пользователя или пароль)");
    const QString certificate = QStringLiteral("Отказ в сертификате OPC клиента: 0A1B "
                                               "(BadCertificateUntrusted), адрес 192.0.2.7");
    EXPECT_EQ(
        log.Lines(),
        (QStringList{
            denied,
            QStringLiteral("Отказ во входе OPC клиента: пользователь \"scada\", адрес "
                           "192.0.2.7 (попытка до конца паузы после неудачных входов)"),
            QStringLiteral("Отказ во входе OPC клиента: анонимный вход, адрес 192.0.2.7 "
                           "(слишком много проверок пароля сразу)"),
            certificate,
            QStringLiteral("Отказ в записи в тег: \"Задача 1.Path\" (анонимный вход)"),
            QStringLiteral("Отказ в записи в тег: \"Задача 1.Path\" (пользователь \"scada\")"),
            certificate + QStringLiteral(" (повторилось ещё 1 раз)"),
            denied + QStringLiteral(" (повторилось ещё 2 раз)"),
            denied,
        }));
}

// The rate limit reports an address as it starts refusing it and as it keeps
// to its rate again, with the count: two records, however many were refused.
TEST_F(TaskvaneOpcTest, AnAddressOverItsConnectionRateIsLoggedAsItStartsAndEnds)
{
    // However many connections are refused between these two calls, only the start and the end are
    // logged, the end with the count given.
    server.ConnectionsRefused(QStringLiteral("192.0.2.7"));
    server.ConnectionsAdmittedAgain(QStringLiteral("192.0.2.7"), 41);
    EXPECT_EQ(log.Lines(),
              (QStringList{QStringLiteral("OPC UA сервер отклоняет подключения с адреса, с "
                                          "которого они приходят чаще разрешённого: 192.0.2.7"),
                           QStringLiteral("OPC UA сервер снова принимает подключения с адреса: "
                                          "192.0.2.7, отклонено 41")}));
}
