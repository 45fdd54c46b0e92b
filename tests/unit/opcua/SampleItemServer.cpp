/*
 * An in-memory item server for tests. Items live in a vector, and a handle is an item's 1-based
 * position in it. Handles therefore never move, and a removed item keeps its slot with removed
 * set. byId_ maps an id to the handle of its first live item for LookupItem, while ValueOf and
 * Remove scan the vector. Each call from the OPC UA layer is turned into a line of text by Record,
 * appended to events and passed to onEvent. Changes are pushed by Change through the callback that
 * StartItemUpdates stores, and only for items made to push.
 */
#include "SampleItemServer.h"

#include <QDateTime>
#include <stdexcept>

OpcItemHandle SampleItemServer::Add(const QString& itemId, OpcValue value, quint32 accessRights,
                                    const QString& description)
{
    Item item;
    item.itemId = itemId;
    item.type = value.Type();
    item.value = std::move(value);
    item.accessRights = accessRights;
    item.description = description;
    items_.push_back(std::move(item));
    // The handle is the new size. The first item gets 1, and handle h always names items_[h - 1],
    // which is what ItemAt relies on.
    const auto handle = static_cast<OpcItemHandle>(items_.size());
    // Adding an id twice makes a second item, but lookup stays on the first one.
    if (!byId_.contains(itemId))
        byId_.insert(itemId, handle);
    return handle;
}

void SampleItemServer::Remove(const QString& itemId)
{
    // Every item with the id is marked, duplicates included. Slots are kept, so the other handles
    // keep their positions.
    for (Item& item : items_) {
        if (item.itemId == itemId)
            item.removed = true;
    }
    byId_.remove(itemId);
}

const OpcValue& SampleItemServer::ValueOf(const QString& itemId) const
{
    // Returns the first live item with the id in handle order. It throws std::out_of_range when
    // there is none.
    for (const Item& item : items_) {
        if (item.itemId == itemId && !item.removed)
            return item.value;
    }
    throw std::out_of_range("no such item");
}

OpcItemHandle SampleItemServer::LookupItem(const QString& itemId, OpcItemProperties& properties)
{
    // Lookup uses byId_ only, so a removed id is unknown. The miss is recorded as "unknown <id>"
    // before InvalidItemId is thrown.
    if (const auto found = byId_.constFind(itemId); found != byId_.cend()) {
        const Item& item = ItemAt(*found);
        properties.description = item.description;
        properties.accessRights = item.accessRights;
        return *found;
    }
    Record(QStringLiteral("unknown ") + itemId);
    throw OpcError(OpcResult::InvalidItemId);
}

OpcValue SampleItemServer::GetItemValue(OpcItemHandle handle, quint16& quality)
{
    // The range test runs before ItemAt is reached, so a handle of 0 or past the end gives
    // InvalidHandle instead of std::out_of_range. A removed item gives InvalidHandle as well.
    if (handle < 1 || static_cast<size_t>(handle) > items_.size() || ItemAt(handle).removed)
        throw OpcError(OpcResult::InvalidHandle);
    const Item& item = ItemAt(handle);
    quality = item.quality;
    // The value is converted to the type fixed at Add. A Change with a value of another type is
    // therefore read back in the item's own type.
    return ConvertOpcValue(item.value, item.type);
}

void SampleItemServer::WriteItemValue(OpcItemHandle handle, const OpcValue& value)
{
    // ItemAt throws std::out_of_range for a handle outside the vector, before anything is changed
    // or recorded.
    Item& item = ItemAt(handle);
    // Change stores the value and sets quality back to its default of 192. It also pushes to a
    // subscriber if one is set, all before the write is recorded.
    Change(handle, value);
    // The event shows the written value in the string form ConvertOpcValue gives it.
    const QString text = std::get<QString>(ConvertOpcValue(value, OpcVarType::String).Get());
    Record(writer_.isEmpty() ? QStringLiteral("write %1 %2").arg(item.itemId, text)
                             : QStringLiteral("write %1 %2 by %3").arg(item.itemId, text, writer_));
}

void SampleItemServer::WriteItemValueFor(OpcItemHandle handle, const OpcValue& value,
                                         const OpcWriter& writer)
{
    // writer_ carries the user name into WriteItemValue for the event text. It is cleared on every
    // exit, thrown or not, so a later plain write is not recorded as this user's.
    writer_ = writer.user;
    try {
        WriteItemValue(handle, value);
    } catch (...) {
        writer_.clear();
        throw;
    }
    writer_.clear();
}

void SampleItemServer::EnumerateItems(std::vector<OpcItemEntry>& entries)
{
    // Counts how often the layer asked for the item list, so tests can check caching or repeated
    // browsing.
    ++enumerations;
    for (const Item& item : items_) {
        if (!item.removed)
            entries.push_back({item.itemId, item.accessRights, item.description, item.type});
    }
}

void SampleItemServer::ClientConnected(const OpcClient& client)
{
    Record(QStringLiteral("connected %1").arg(client.id));
}

void SampleItemServer::ClientNamed(const OpcClient& client)
{
    Record(QStringLiteral("named %1 %2").arg(client.id).arg(client.name));
}

void SampleItemServer::ClientDisconnected(const OpcClient& client)
{
    // trimmed drops the trailing space left when the client has no name yet.
    Record(QStringLiteral("disconnected %1 %2").arg(client.id).arg(client.name).trimmed());
}

void SampleItemServer::EnablePushing(const QString& itemId)
{
    // HandleOf gives 0 for an unknown id, and ItemAt then throws std::out_of_range.
    ItemAt(HandleOf(itemId)).pushes = true;
}

void SampleItemServer::EnablePushingAll()
{
    for (Item& item : items_)
        item.pushes = true;
}

void SampleItemServer::Change(OpcItemHandle handle, const OpcValue& value, quint16 quality,
                              quint64 fileTime)
{
    Item& item = ItemAt(handle);
    item.value = value;
    item.quality = quality;
    // The stored value and quality change even with no subscriber. Only the push is skipped.
    if (!item.onChange)
        return;
    // 100 ns ticks from 1601 to 1970, then milliseconds since 1970.
    constexpr quint64 UnixEpochTicks = 116444736000000000ULL;
    // A fileTime of 0 means now: milliseconds since 1970 are turned into 100 ns ticks and added to
    // UnixEpochTicks. For example, 1 ms after 1970 gives UnixEpochTicks + 10000.
    const quint64 time =
        fileTime ? fileTime : UnixEpochTicks + quint64(QDateTime::currentMSecsSinceEpoch()) * 10000;
    // Held: the callback may be cleared while it runs.
    const std::shared_ptr<const OpcItemChangeCallback> callback = item.onChange;
    (*callback)(ConvertOpcValue(value, item.type), quality, time);
}

bool SampleItemServer::StartItemUpdates(OpcItemHandle handle, OpcItemChangeCallback callback)
{
    // An invalid or removed handle is refused without recording anything.
    if (handle < 1 || static_cast<size_t>(handle) > items_.size() || ItemAt(handle).removed)
        return false;
    Item& item = ItemAt(handle);
    // The request is recorded before the push check, so tests see it even when the item refuses.
    Record(QStringLiteral("start %1").arg(item.itemId));
    if (!item.pushes)
        return false;
    item.onChange = std::make_shared<const OpcItemChangeCallback>(std::move(callback));
    return true;
}

void SampleItemServer::StopItemUpdates(OpcItemHandle handle)
{
    // Only the range is checked. A removed item's callback is still cleared, and the stop is still
    // recorded.
    if (handle < 1 || static_cast<size_t>(handle) > items_.size())
        return;
    Item& item = ItemAt(handle);
    Record(QStringLiteral("stop %1").arg(item.itemId));
    item.onChange = nullptr;
}

void SampleItemServer::GroupAdded(const OpcGroup& group)
{
    Record(QStringLiteral("group added %1 %2").arg(group.clientId).arg(group.name));
}

void SampleItemServer::GroupRemoved(const OpcGroup& group)
{
    Record(QStringLiteral("group removed %1 %2").arg(group.clientId).arg(group.name));
}

void SampleItemServer::ItemAdded(const OpcGroupItem& item)
{
    Record(QStringLiteral("item added %1 %2 %3")
               .arg(item.clientId)
               .arg(item.groupId)
               .arg(item.itemId));
}

void SampleItemServer::ItemRemoved(const OpcGroupItem& item)
{
    Record(QStringLiteral("item removed %1 %2 %3")
               .arg(item.clientId)
               .arg(item.groupId)
               .arg(item.itemId));
}

void SampleItemServer::CallbackFailed(const OpcGroup& group)
{
    Record(QStringLiteral("callback failed %1 %2").arg(group.clientId).arg(group.name));
}

void SampleItemServer::LoginRefused(const QString& user, const QString& address,
                                    OpcLoginRefusal reason)
{
    // Any reason other than BackedOff or Busy is written as denied.
    const char* why = reason == OpcLoginRefusal::BackedOff ? "backed off"
                      : reason == OpcLoginRefusal::Busy    ? "busy"
                                                           : "denied";
    Record(QStringLiteral("refused login %1 from %2 %3").arg(user, address, QLatin1String(why)));
}

void SampleItemServer::CertificateRefused(const QString& thumbprint, const QString& reason,
                                          const QString& address)
{
    Record(QStringLiteral("refused certificate %1 from %2 %3").arg(thumbprint, address, reason));
}

void SampleItemServer::WriteRefused(const QString& itemId, const OpcWriter& writer)
{
    Record(QStringLiteral("refused item %1 user %2").arg(itemId, writer.user));
}

void SampleItemServer::ConnectionsRefused(const QString& address)
{
    Record(QStringLiteral("refused connections from %1").arg(address));
}

void SampleItemServer::ConnectionsAdmittedAgain(const QString& address, int refused)
{
    Record(QStringLiteral("admitted again %1 after %2 refused").arg(address).arg(refused));
}

void SampleItemServer::Record(const QString& event)
{
    events << event;
    // The event is stored before onEvent runs, so the observer already finds it in events.
    if (onEvent)
        onEvent(event);
}
