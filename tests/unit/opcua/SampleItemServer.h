#pragma once

#include "OpcError.h"
#include "TOpcItemServer.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

// An item server over a small list of items, for tests, the interoperability
// server, the fuzz target and the benchmark. It keeps a record of what the
// OPC UA layer asked of it.
class SampleItemServer : public TOpcItemServer {
public:
    struct Item {
        QString itemId;
        OpcValue value;
        OpcVarType type = OpcVarType::Empty;
        quint32 accessRights = OpcAccessReadable | OpcAccessWritable;
        QString description;
        quint16 quality = 192;
        bool removed = false;
        // Whether the item agrees to push its changes, and where it pushes them
        // (shared: a change keeps the callback alive while it runs without copying it).
        bool pushes = false;
        std::shared_ptr<const OpcItemChangeCallback> onChange;
    };

    explicit SampleItemServer(bool hierarchical = true) : hierarchical_(hierarchical) {}

    // The item takes the type of its value.
    OpcItemHandle Add(const QString& itemId, OpcValue value,
                      quint32 accessRights = OpcAccessReadable | OpcAccessWritable,
                      const QString& description = {});
    // The handle stays invalid from now on, as a destroyed tag's does.
    void Remove(const QString& itemId);
    Item& ItemAt(OpcItemHandle handle) { return items_.at(handle - 1); }
    const OpcValue& ValueOf(const QString& itemId) const;
    // Makes the item push its changes when asked to.
    void EnablePushing(const QString& itemId);
    // Every item pushes its changes, written values included, when asked to.
    void EnablePushingAll();
    // A change of the item, pushed if the layer asked for pushes. fileTime 0: now.
    void Change(OpcItemHandle handle, const OpcValue& value, quint16 quality = 192,
                quint64 fileTime = 0);
    OpcItemHandle HandleOf(const QString& itemId) const { return byId_.value(itemId); }

    OpcServerOptions ServerOptions() const override { return {hierarchical_}; }
    OpcItemHandle LookupItem(const QString& itemId, OpcItemProperties& properties) override;
    OpcValue GetItemValue(OpcItemHandle handle, quint16& quality) override;
    void WriteItemValue(OpcItemHandle handle, const OpcValue& value) override;
    // Writes of a logged-in user are recorded with "by <user>".
    void WriteItemValueFor(OpcItemHandle handle, const OpcValue& value,
                           const OpcWriter& writer) override;
    void EnumerateItems(std::vector<OpcItemEntry>& entries) override;
    void ClientConnected(const OpcClient& client) override;
    void ClientNamed(const OpcClient& client) override;
    void ClientDisconnected(const OpcClient& client) override;
    bool StartItemUpdates(OpcItemHandle handle, OpcItemChangeCallback callback) override;
    void StopItemUpdates(OpcItemHandle handle) override;
    void GroupAdded(const OpcGroup& group) override;
    void GroupRemoved(const OpcGroup& group) override;
    void ItemAdded(const OpcGroupItem& item) override;
    void ItemRemoved(const OpcGroupItem& item) override;
    void CallbackFailed(const OpcGroup& group) override;
    void LoginRefused(const QString& user, const QString& address, OpcLoginRefusal reason) override;
    void CertificateRefused(const QString& thumbprint, const QString& reason,
                            const QString& address) override;
    void WriteRefused(const QString& itemId, const OpcWriter& writer) override;
    void ConnectionsRefused(const QString& address) override;
    void ConnectionsAdmittedAgain(const QString& address, int refused) override;

    // "refused login <user> from <address> denied|backed off|busy", "refused certificate
    // <thumbprint> from <address> <status name>", "refused item <id> user <user>",
    // "refused connections from <address>", "admitted again <address> after <n> refused",
    // "connected 1", "named 1 <name>", "disconnected 1 <name>", "unknown <id>", "write <id>
    // <value>", "start <id>", "stop <id>", "group added 1 <group>", "group removed 1 <group>",
    // "item added 1 <group> <id>", "item removed 1 <group> <id>", "callback failed 1 <group>"
    QStringList events;
    // Sees each event as it is recorded.
    std::function<void(const QString&)> onEvent;
    int enumerations = 0;

private:
    void Record(const QString& event);

    std::vector<Item> items_;
    // The first live item of each id, so that large benchmark spaces stay quick to look up.
    QHash<QString, OpcItemHandle> byId_;
    bool hierarchical_;
    QString writer_;
};
