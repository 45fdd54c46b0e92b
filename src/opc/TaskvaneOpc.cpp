/*
 * Serves tag values to the OPC layer from the global TagsList and writes a localized log record
 * for each client event. Lookups and reads turn an item id or handle into a TTag. Writes go
 * through WriteItemValueFor, which checks paths into file tags against the file guard, logs the
 * write, stores the value and then calls the tag's OnWritten. Refusals of logins, certificates,
 * writes and paths all pass through Refused, where RepeatSummary decides whether to log the
 * refusal now or count it for a later summary from WriteRefusalSummaries. The constructor
 * registers the instance in OpcServer and zeroes OpcClientCount; the destructor clears OpcServer.
 */
#include "TaskvaneOpc.h"

#include "Log.h"
#include "OpcError.h"
#include "Tag.h"
#include "TagsList.h"
#include "TfrxResources.h"

#include <QSet>
#include <QStringList>
#include <stdexcept>

// The single live instance, set by the constructor and cleared by the destructor; the free
// InvalidateNamespace reaches the server through it.
TaskvaneOpc* OpcServer = nullptr;
// Raised by ClientConnected and lowered by ClientDisconnected; the clients-connected hook is told
// false when it drops to 0.
qint16 OpcClientCount = 0;

namespace {

// TagsList exists only between start-up and shutdown; outside it no tag is known.
TTag* TagByHandle(OpcItemHandle handle)
{
    return TagsList ? TagsList->FindByHandle(handle) : nullptr;
}

quint32 AccessRightsOf(const TTag& tag)
{
    // Read-only tags are offered as readable only, all others as readable and writable; both
    // LookupItem and EnumerateItems use this.
    return tag.IsReadOnly() ? OpcAccessReadable : OpcAccessReadable | OpcAccessWritable;
}

// "<text>: <detail>".
QString Record(const QString& key, const QString& defaultText, const QString& detail)
{
    return QStringLiteral("%1: %2").arg(Localize(key, defaultText), detail);
}

// Who a write is refused to, in the refusal's record.
QString WriterText(const OpcWriter& writer)
{
    // An empty user means an anonymous write, so the record carries the anonymous text rather than
    // an empty quoted name.
    return writer.user.isEmpty()
               ? Localize(QStringLiteral("qr0913"), QStringLiteral("анонимный вход"))
               : QStringLiteral("%1 \"%2\"")
                     .arg(Localize(QStringLiteral("qr0911"), QStringLiteral("пользователь")),
                          writer.user);
}

// A client is usually still unnamed when it connects: then the text alone.
QString ClientRecord(const QString& key, const QString& defaultText, const OpcClient& client)
{
    return client.name.isEmpty() ? Localize(key, defaultText)
                                 : Record(key, defaultText, client.name);
}

} // namespace

// The throw comes before the globals are touched, so an existing instance keeps OpcServer;
// refusals_ gets the clock that times the repeat windows.
TaskvaneOpc::TaskvaneOpc(const Clock& clock) : refusals_(clock)
{
    if (OpcServer)
        throw std::logic_error("the process already has an OPC item server");
    OpcServer = this;
    // Each new server counts clients from zero, whatever an earlier instance left behind.
    OpcClientCount = 0;
}

TaskvaneOpc::~TaskvaneOpc()
{
    OpcServer = nullptr;
}

void TaskvaneOpc::LoginRefused(const QString& user, const QString& address, OpcLoginRefusal reason)
{
    const QString who =
        user.isEmpty()
            ? Localize(QStringLiteral("qr0913"), QStringLiteral("анонимный вход"))
            : QStringLiteral("%1 \"%2\"")
                  .arg(Localize(QStringLiteral("qr0911"), QStringLiteral("пользователь")), user);
    QString why;
    switch (reason) {
    case OpcLoginRefusal::Denied:
        why = Localize(QStringLiteral("qr0916"),
                       QStringLiteral("неверное имя пользователя или пароль"));
        break;
    case OpcLoginRefusal::BackedOff:
        why = Localize(QStringLiteral("qr0914"),
                       QStringLiteral("попытка до конца паузы после неудачных входов"));
        break;
    case OpcLoginRefusal::Busy:
        why = Localize(QStringLiteral("qr0915"),
                       QStringLiteral("слишком много проверок пароля сразу"));
        break;
    }
    const QString record = Record(
        QStringLiteral("qr0910"), QStringLiteral("Отказ во входе OPC клиента"),
        QStringLiteral("%1, %2 %3 (%4)")
            .arg(who, Localize(QStringLiteral("qr0912"), QStringLiteral("адрес")), address, why));
    // The key joins kind, user, address and reason with newlines, so refusals are repeats only
    // when all four match; two wrong passwords for "op" from one address share a key, while a
    // back-off refusal for the same user gets another.
    Refused(QStringLiteral("login\n%1\n%2\n%3").arg(user, address).arg(int(reason)), record);
}

void TaskvaneOpc::CertificateRefused(const QString& thumbprint, const QString& reason,
                                     const QString& address)
{
    const QString record =
        Record(QStringLiteral("qr0917"), QStringLiteral("Отказ в сертификате OPC клиента"),
               QStringLiteral("%1 (%2), %3 %4")
                   .arg(thumbprint, reason,
                        Localize(QStringLiteral("qr0912"), QStringLiteral("адрес")), address));
    // The key leaves out the address, so one certificate refused for the same reason from several
    // addresses is counted as repeats of one record.
    Refused(QStringLiteral("certificate\n%1\n%2").arg(thumbprint, reason), record);
}

void TaskvaneOpc::WriteRefused(const QString& itemId, const OpcWriter& writer)
{
    const QString record = Record(QStringLiteral("qr0918"), QStringLiteral("Отказ в записи в тег"),
                                  QStringLiteral("\"%1\" (%2)").arg(itemId, WriterText(writer)));
    // The key holds the item and user but not the client name, so writes refused to one user on
    // one item are counted together across clients.
    Refused(QStringLiteral("write\n%1\n%2").arg(itemId, writer.user), record);
}

// The rate limit sums its refusals up itself: one record as it starts, one as it ends.
void TaskvaneOpc::ConnectionsRefused(const QString& address)
{
    WriteLog(Record(QStringLiteral("qr0890"),
                    QStringLiteral("OPC UA сервер отклоняет подключения с адреса, с которого они "
                                   "приходят чаще разрешённого"),
                    address));
}

void TaskvaneOpc::ConnectionsAdmittedAgain(const QString& address, int refused)
{
    // refused is the count the rate limit gathered while the address was blocked, e.g. "...,
    // отклонено 12".
    WriteLog(
        QStringLiteral("%1: %2, %3 %4")
            .arg(Localize(QStringLiteral("qr0891"),
                          QStringLiteral("OPC UA сервер снова принимает подключения с адреса")),
                 address, Localize(QStringLiteral("qr0892"), QStringLiteral("отклонено")),
                 QString::number(refused)));
}

void TaskvaneOpc::Refused(const QString& key, const QString& record)
{
    // Summaries whose window has ended are written first, so in the log they come before the new
    // record.
    WriteRefusalSummaries();
    // When Occurred returns false the record is not logged now; the refusal is only counted for a
    // later summary.
    if (refusals_.Occurred(key, record))
        WriteLog(record);
}

void TaskvaneOpc::WriteRefusalSummaries(bool all)
{
    for (const RepeatSummary::Repeats& repeats :
         all ? refusals_.TakeAll() : refusals_.TakeEnded()) {
        // A summary without a record is logged as a bare count of refusals that were not written
        // one by one.
        if (repeats.record.isEmpty())
            WriteLog(Localize(QStringLiteral("qr0920"),
                              QStringLiteral("Ещё %1 отказов OPC UA не записаны по одному"))
                         .arg(repeats.count));
        else
            WriteLog(QStringLiteral("%1 %2").arg(
                repeats.record,
                Localize(QStringLiteral("qr0919"), QStringLiteral("(повторилось ещё %1 раз)"))
                    .arg(repeats.count)));
    }
}

OpcServerOptions TaskvaneOpc::ServerOptions() const
{
    OpcServerOptions options = TOpcItemServer::ServerOptions();
    // The base class's options are kept; only the hierarchical item space is switched on.
    options.hierarchicalSpace = true;
    return options;
}

OpcItemHandle TaskvaneOpc::LookupItem(const QString& itemId, OpcItemProperties& properties)
{
    // With no TagsList every item id is unknown.
    const TTag* tag = TagsList ? TagsList->FindByItemId(itemId) : nullptr;
    if (!tag) {
        // The unknown id is logged as plain, unlocalized text before the error goes back to the
        // client.
        WriteLog(QStringLiteral("OPC_E_INVALIDITEMID - ") + itemId);
        throw OpcError(OpcResult::InvalidItemId);
    }
    properties.description = tag->desc;
    properties.accessRights = AccessRightsOf(*tag);
    // Later reads, writes and subscriptions resolve this handle back to the tag through
    // TagByHandle.
    return tag->Handle();
}

OpcValue TaskvaneOpc::GetItemValue(OpcItemHandle handle, quint16& quality)
{
    const TTag* tag = TagByHandle(handle);
    if (!tag)
        throw OpcError(OpcResult::InvalidHandle);
    // Quality is filled in before the value is read, so it is set even when the read ends in
    // TypeMismatch.
    quality = tag->Quality;
    try {
        // A value the tag cannot convert reaches the client as TypeMismatch instead of the
        // conversion exception.
        return tag->GetValue();
    } catch (const VariantConversionError&) {
        throw OpcError(OpcResult::TypeMismatch);
    }
}

void TaskvaneOpc::WriteItemValue(OpcItemHandle handle, const OpcValue& value)
{
    // Writes that come without an identity use a default-constructed OpcWriter.
    WriteItemValueFor(handle, value, OpcWriter{});
}

void TaskvaneOpc::WriteItemValueFor(OpcItemHandle handle, const OpcValue& value,
                                    const OpcWriter& writer)
{
    TTag* tag = TagByHandle(handle);
    if (!tag) {
        // The item outlived its tag. The written value goes nowhere, so the
        // client must not be told that it was stored.
        WriteLog(
            Localize(QStringLiteral("qr0696"), QStringLiteral("Идентификатор тега %d не найден"))
                .replace(QLatin1String("%d"), QString::number(handle)));
        throw OpcError(OpcResult::InvalidHandle);
    }
    // Only file tags are checked; a refused path throws AccessDenied before the write is logged or
    // stored.
    if (tag->fileUse)
        RefuseUnlessAllowed(*tag, value, writer);
    try {
        // The write is logged before it is stored, so a write that then fails with TypeMismatch
        // still leaves a record.
        QString record =
            QStringLiteral("%1 \"%2\": %3")
                .arg(Localize(QStringLiteral("qr0695"), QStringLiteral("Запись в тег")),
                     tag->ItemId(), TagText(value));
        if (!writer.user.isEmpty())
            record += QStringLiteral(" (%1 %2)")
                          .arg(Localize(QStringLiteral("qr0742"), QStringLiteral("пользователь")),
                               writer.user);
        WriteLog(record);
    } catch (const VariantConversionError&) {
        // A value without a text form is stored all the same, unrecorded.
    }
    try {
        // If SetValue throws, WrittenBy and WrittenByUser keep the previous writer.
        tag->SetValue(value);
        tag->WrittenBy = writer.clientName;
        tag->WrittenByUser = writer.user;
    } catch (const VariantConversionError&) {
        throw OpcError(OpcResult::TypeMismatch);
    }
    // OnWritten runs only after the value and the writer are stored, so the owner sees both.
    if (tag->OnWritten)
        tag->OnWritten();
}

void TaskvaneOpc::EnumerateItems(std::vector<OpcItemEntry>& items)
{
    if (!TagsList)
        return;
    // An item id listed twice would leave no tree to browse. Clients reach the
    // first tag of an id, so that one is listed.
    QSet<QString> listed;
    QStringList duplicates;
    for (int i = 0; i < TagsList->Count(); ++i) {
        const TTag& tag = *TagsList->Items(i);
        // Empty item ids are never treated as duplicates, so every tag with an empty id is listed.
        if (!tag.ItemId().isEmpty() && listed.contains(tag.ItemId())) {
            // Tags A, B, A, A give items A and B, and A is named once among the duplicates.
            if (!duplicates.contains(tag.ItemId()))
                duplicates << tag.ItemId();
            continue;
        }
        listed.insert(tag.ItemId());
        items.push_back(
            {tag.ItemId(), AccessRightsOf(tag), tag.desc, static_cast<OpcVarType>(tag.Type())});
    }
    if (!duplicates.isEmpty()) {
        // One record covers all duplicates of this enumeration; every call that finds duplicates
        // logs it again.
        WriteLog(Record(QStringLiteral("qr0768"),
                        QStringLiteral("Повторяющиеся идентификаторы тегов (задачи с одинаковыми "
                                       "именами), OPC клиентам видны только первые"),
                        duplicates.join(QStringLiteral(", "))));
    }
}

bool TaskvaneOpc::StartItemUpdates(OpcItemHandle handle, OpcItemChangeCallback callback)
{
    TTag* tag = TagByHandle(handle);
    if (!tag)
        return false;
    // Replaces any callback the tag already had, so only the last subscriber for a handle is
    // notified.
    tag->OnDataChange = std::move(callback);
    return true;
}

void TaskvaneOpc::StopItemUpdates(OpcItemHandle handle)
{
    // Unknown handles are ignored.
    if (TTag* tag = TagByHandle(handle))
        tag->OnDataChange = nullptr;
}

void TaskvaneOpc::ClientConnected(const OpcClient& client)
{
    WriteLog(
        ClientRecord(QStringLiteral("qr0687"), QStringLiteral("Подключение OPC клиента"), client));
    // The hook is told true at every connection, not only the first.
    ++OpcClientCount;
    if (clientsConnectedHook_)
        clientsConnectedHook_(true);
}

void TaskvaneOpc::ClientNamed(const OpcClient& client)
{
    WriteLog(Record(QStringLiteral("qr0689"), QStringLiteral("Имя OPC клиента"), client.name));
}

void TaskvaneOpc::ClientDisconnected(const OpcClient& client)
{
    WriteLog(
        ClientRecord(QStringLiteral("qr0688"), QStringLiteral("Отключение OPC клиента"), client));
    --OpcClientCount;
    // The hook hears false only when the count reaches zero.
    if (OpcClientCount == 0 && clientsConnectedHook_)
        clientsConnectedHook_(false);
}

void TaskvaneOpc::GroupAdded(const OpcGroup& group)
{
    WriteLog(Record(QStringLiteral("qr0690"), QStringLiteral("Добавление OPC группы"), group.name));
}

void TaskvaneOpc::GroupRemoved(const OpcGroup& group)
{
    WriteLog(Record(QStringLiteral("qr0691"), QStringLiteral("Удаление OPC группы"), group.name));
}

void TaskvaneOpc::ItemAdded(const OpcGroupItem& item)
{
    WriteLog(Record(QStringLiteral("qr0692"), QStringLiteral("Добавление OPC тега"), item.itemId));
}

void TaskvaneOpc::ItemRemoved(const OpcGroupItem& item)
{
    WriteLog(Record(QStringLiteral("qr0693"), QStringLiteral("Удаление OPC тега"), item.itemId));
}

void TaskvaneOpc::CallbackFailed(const OpcGroup&)
{
    // Possibly another thread: the log and the texts are safe there, the tags are not.
    // The layer closes the client's session itself.
    WriteLog(Localize(QStringLiteral("qr0694"),
                      QStringLiteral("Сбой при callback вызове, отключение от OPC клиента")));
}

void TaskvaneOpc::SetClientsConnectedHook(std::function<void(bool connected)> hook)
{
    clientsConnectedHook_ = std::move(hook);
}

void TaskvaneOpc::SetFileGuard(FileGuard guard)
{
    fileGuard_ = std::move(guard);
}

void TaskvaneOpc::RefuseUnlessAllowed(const TTag& tag, const OpcValue& written,
                                      const OpcWriter& writer)
{
    // A path tag holds text; the layer converted the value to it.
    const QString path = written.Type() == OpcVarType::String ? TagText(written) : QString();
    if (fileGuard_ && written.Type() == OpcVarType::String && fileGuard_(*tag.fileUse, path))
        return;
    // The key holds item, user and path, so repeated attempts at one path by one user are
    // summarized together.
    Refused(QStringLiteral("path\n%1\n%2\n%3").arg(tag.ItemId(), writer.user, path),
            QStringLiteral("%1 \"%2\" (%3): %4")
                .arg(Localize(QStringLiteral("qr0940"),
                              QStringLiteral("Запись пути вне разрешённых папок отклонена")),
                     tag.ItemId(), WriterText(writer), path));
    // The throw stops WriteItemValueFor before it logs or stores anything.
    throw OpcError(OpcResult::AccessDenied);
}

void TaskvaneOpc::SetNamespaceInvalidator(std::function<void()> invalidate)
{
    invalidateNamespace_ = std::move(invalidate);
}

void TaskvaneOpc::InvalidateNamespace()
{
    // With no invalidator set this does nothing.
    if (invalidateNamespace_)
        invalidateNamespace_();
}

void InvalidateNamespace()
{
    // Lets code without the instance reach it; while no server exists nothing happens.
    if (OpcServer)
        OpcServer->InvalidateNamespace();
}
