#pragma once

#include "ClientFileUse.h"
#include "Clock.h"
#include "RepeatSummary.h"
#include "TOpcItemServer.h"

#include <functional>

class TTag;
class OpcValue;

// The program's one item server: it answers the OPC UA layer from TagsList
// and logs what clients do. Runs on the main thread, like the tags; only
// CallbackFailed may come from elsewhere.
class TaskvaneOpc final : public TOpcItemServer {
public:
    // Throws std::logic_error when the process already has one. clock: when
    // repeated refusals are summarized.
    explicit TaskvaneOpc(const Clock& clock = TheSystemClock());
    ~TaskvaneOpc() override;
    TaskvaneOpc(const TaskvaneOpc&) = delete;
    TaskvaneOpc& operator=(const TaskvaneOpc&) = delete;

    OpcServerOptions ServerOptions() const override;
    OpcItemHandle LookupItem(const QString& itemId, OpcItemProperties& properties) override;
    OpcValue GetItemValue(OpcItemHandle handle, quint16& quality) override;
    // Logs the write, stores the value in the tag and tells the tag's owner
    // (TTag::OnWritten). An unknown handle is logged and fails with
    // InvalidHandle; a value the tag cannot take fails with TypeMismatch.
    void WriteItemValue(OpcItemHandle handle, const OpcValue& value) override;
    // Every write is logged with the user who wrote, when the client logged in
    // as one; the tag keeps the writing client's name (TTag::WrittenBy). A
    // path into a file tag (TTag::fileUse) that the file guard does not allow
    // is logged and fails with AccessDenied.
    void WriteItemValueFor(OpcItemHandle handle, const OpcValue& value,
                           const OpcWriter& writer) override;
    void EnumerateItems(std::vector<OpcItemEntry>& items) override;
    bool StartItemUpdates(OpcItemHandle handle, OpcItemChangeCallback callback) override;
    void StopItemUpdates(OpcItemHandle handle) override;
    void ClientConnected(const OpcClient& client) override;
    void ClientNamed(const OpcClient& client) override;
    void ClientDisconnected(const OpcClient& client) override;
    void GroupAdded(const OpcGroup& group) override;
    void GroupRemoved(const OpcGroup& group) override;
    void ItemAdded(const OpcGroupItem& item) override;
    void ItemRemoved(const OpcGroupItem& item) override;
    void CallbackFailed(const OpcGroup& group) override;
    // One record per refusal; one of a kind and subject repeated within a
    // minute is counted, and summarized once the minute is over.
    void LoginRefused(const QString& user, const QString& address, OpcLoginRefusal reason) override;
    void CertificateRefused(const QString& thumbprint, const QString& reason,
                            const QString& address) override;
    void WriteRefused(const QString& itemId, const OpcWriter& writer) override;
    void ConnectionsRefused(const QString& address) override;
    void ConnectionsAdmittedAgain(const QString& address, int refused) override;
    // The summaries of repeats whose minute is over; the program calls it now
    // and then, and with all set when the server stops.
    void WriteRefusalSummaries(bool all = false);

    // Told true at every client connection and false when the last client
    // has left; the program points it at the main window.
    void SetClientsConnectedHook(std::function<void(bool connected)> hook);
    // How InvalidateNamespace reaches the running OPC UA server's browse
    // tree; empty while no server runs.
    void SetNamespaceInvalidator(std::function<void()> invalidate);
    void InvalidateNamespace();
    // Whether clients may name the file at path for use; without a guard
    // no path is let through.
    using FileGuard = std::function<bool(ClientFileUse use, const QString& path)>;
    void SetFileGuard(FileGuard guard);

private:
    // Throws AccessDenied, logged, unless the guard allows the path written into a file tag.
    void RefuseUnlessAllowed(const TTag& tag, const OpcValue& written, const OpcWriter& writer);

    FileGuard fileGuard_;
    void Refused(const QString& key, const QString& record);

    RepeatSummary refusals_;
    std::function<void(bool)> clientsConnectedHook_;
    std::function<void()> invalidateNamespace_;
};

// The one TaskvaneOpc while it exists, else null.
extern TaskvaneOpc* OpcServer;
// Connected OPC clients; a new item server starts from 0.
extern qint16 OpcClientCount;

// After a change of the set of tags: the next browse shows the new set.
void InvalidateNamespace();
