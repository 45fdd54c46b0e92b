#include "SampleItemServer.h"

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
    const auto handle = static_cast<OpcItemHandle>(items_.size());
    if (!byId_.contains(itemId))
        byId_.insert(itemId, handle);
    return handle;
}

void SampleItemServer::Remove(const QString& itemId)
{
    for (Item& item : items_) {
        if (item.itemId == itemId)
            item.removed = true;
    }
    byId_.remove(itemId);
}

const OpcValue& SampleItemServer::ValueOf(const QString& itemId) const
{
    for (const Item& item : items_) {
        if (item.itemId == itemId && !item.removed)
            return item.value;
    }
    throw std::out_of_range("no such item");
}

OpcItemHandle SampleItemServer::LookupItem(const QString& itemId, OpcItemProperties& properties)
{
    if (const auto found = byId_.constFind(itemId); found != byId_.cend()) {
        const Item& item = ItemAt(*found);
        properties.description = item.description;
        properties.accessRights = item.accessRights;
        return *found;
    }
    events << QStringLiteral("unknown ") + itemId;
    throw OpcError(OpcResult::InvalidItemId);
}

OpcValue SampleItemServer::GetItemValue(OpcItemHandle handle, quint16& quality)
{
    if (handle < 1 || static_cast<size_t>(handle) > items_.size() || ItemAt(handle).removed)
        throw OpcError(OpcResult::InvalidHandle);
    const Item& item = ItemAt(handle);
    quality = item.quality;
    return ConvertOpcValue(item.value, item.type);
}

void SampleItemServer::WriteItemValue(OpcItemHandle handle, const OpcValue& value)
{
    Item& item = ItemAt(handle);
    item.value = value;
    events << QStringLiteral("write %1 %2")
                  .arg(item.itemId,
                       std::get<QString>(ConvertOpcValue(value, OpcVarType::String).Get()));
}

void SampleItemServer::EnumerateItems(std::vector<OpcItemEntry>& entries)
{
    ++enumerations;
    for (const Item& item : items_) {
        if (!item.removed)
            entries.push_back({item.itemId, item.accessRights, item.description, item.type});
    }
}

void SampleItemServer::ClientConnected(const OpcClient& client)
{
    events << QStringLiteral("connected %1").arg(client.id);
}

void SampleItemServer::ClientNamed(const OpcClient& client)
{
    events << QStringLiteral("named %1 %2").arg(client.id).arg(client.name);
}

void SampleItemServer::ClientDisconnected(const OpcClient& client)
{
    events << QStringLiteral("disconnected %1 %2").arg(client.id).arg(client.name).trimmed();
}
