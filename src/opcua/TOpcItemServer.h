#pragma once

#include "OpcValue.h"

#include <QString>
#include <vector>

using OpcItemHandle = qint32;

// Access rights bits of an item.
constexpr quint32 OpcAccessReadable = 1;
constexpr quint32 OpcAccessWritable = 2;

struct OpcItemProperties {
    QString description;
    quint32 accessRights = OpcAccessReadable;
};

struct OpcItemEntry {
    QString itemId;
    quint32 accessRights = OpcAccessReadable;
    QString description;
    OpcVarType type = OpcVarType::Empty;
};

struct OpcServerOptions {
    // Item ids split at "." into branches and leaves; otherwise every item is a leaf of Objects.
    bool hierarchicalSpace = false;
};

// A connected client: one session of the OPC UA layer.
struct OpcClient {
    quint32 id = 0;
    QString name;
};

// What the OPC UA layer asks of the program about its items. The layer calls
// it on the thread that runs the server, one call at a time. Failures are
// reported by throwing OpcError.
class TOpcItemServer {
public:
    virtual ~TOpcItemServer() = default;

    virtual OpcServerOptions ServerOptions() const { return {}; }
    // The handle of an item id; OpcResult::InvalidItemId when there is none.
    virtual OpcItemHandle LookupItem(const QString& itemId, OpcItemProperties& properties) = 0;
    // The current value; OpcResult::InvalidHandle for an unknown handle.
    virtual OpcValue GetItemValue(OpcItemHandle handle, quint16& quality) = 0;
    // Stores a value already converted to the item's type.
    virtual void WriteItemValue(OpcItemHandle handle, const OpcValue& value) = 0;
    // Every item, for the browse tree.
    virtual void EnumerateItems(std::vector<OpcItemEntry>& items) = 0;

    virtual void ClientConnected(const OpcClient&) {}
    virtual void ClientNamed(const OpcClient&) {}
    virtual void ClientDisconnected(const OpcClient&) {}
};
