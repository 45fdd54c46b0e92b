#pragma once

#include "OpcValue.h"

#include <QString>
#include <functional>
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

// A subscription of a client.
struct OpcGroup {
    quint32 id = 0;
    quint32 clientId = 0;
    QString name;
};

// A monitored item of a subscription.
struct OpcGroupItem {
    quint32 groupId = 0;
    quint32 clientId = 0;
    QString itemId;
    OpcItemHandle handle = 0;
};

// Who writes a value: the client's session name and the user it logged in as
// (empty: anonymous).
struct OpcWriter {
    QString clientName;
    QString user;
};

// Why a login was refused.
enum class OpcLoginRefusal {
    Denied,    // no such user, or not the user's password
    BackedOff, // tried while earlier failures make logins wait
    Busy,      // too many password checks waiting
};

// A change the program pushes for an item: value, quality and time stamp
// (a UTC FILETIME: 100 ns units since 1601-01-01).
using OpcItemChangeCallback =
    std::function<void(const OpcValue& value, quint16 quality, quint64 fileTime)>;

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
    // The same, knowing who writes: the layer calls this one.
    virtual void WriteItemValueFor(OpcItemHandle handle, const OpcValue& value, const OpcWriter&)
    {
        WriteItemValue(handle, value);
    }
    // Every item, for the browse tree.
    virtual void EnumerateItems(std::vector<OpcItemEntry>& items) = 0;

    // Asks the program to push the item's changes through callback instead of
    // being polled. False: the layer reads the item through GetItemValue.
    virtual bool StartItemUpdates(OpcItemHandle, OpcItemChangeCallback) { return false; }
    // Ends the pushes; an unknown handle is ignored.
    virtual void StopItemUpdates(OpcItemHandle) {}

    virtual void ClientConnected(const OpcClient&) {}
    virtual void ClientNamed(const OpcClient&) {}
    virtual void ClientDisconnected(const OpcClient&) {}
    virtual void GroupAdded(const OpcGroup&) {}
    virtual void GroupRemoved(const OpcGroup&) {}
    virtual void ItemAdded(const OpcGroupItem&) {}
    virtual void ItemRemoved(const OpcGroupItem&) {}
    // A notification could not be delivered to the group's client; the layer
    // closes that client's session afterwards. May run on any thread.
    virtual void CallbackFailed(const OpcGroup&) {}

    // Refusals, for the program to record: a login (user name, client
    // address), a client certificate (its thumbprint in hex, why: the status
    // name) and a write the session's role or the item's rights forbid.
    virtual void LoginRefused(const QString& /*user*/, const QString& /*address*/, OpcLoginRefusal)
    {}
    virtual void CertificateRefused(const QString& /*thumbprint*/, const QString& /*reason*/,
                                    const QString& /*address*/)
    {}
    virtual void WriteRefused(const QString& /*itemId*/, const OpcWriter&) {}
    // An address opens connections faster than it may: the first refusal, and
    // later how many were refused once it keeps to its rate again.
    virtual void ConnectionsRefused(const QString& /*address*/) {}
    virtual void ConnectionsAdmittedAgain(const QString& /*address*/, int /*refused*/) {}
};
