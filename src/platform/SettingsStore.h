#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The current user's settings with the semantics of a registry: keys are
// backslash-separated paths ("\Software\Quorix Reporter\Resources"), compared
// without regard to letter case, holding named string values. Reading never
// creates a key; writing a value creates its key with every parent. A store
// that exists but cannot be read makes every operation throw
// std::runtime_error naming the folder: it is never taken for an empty one.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    virtual bool KeyExists(const QString& key) const = 0;
    // Nothing when the key or the value is absent.
    virtual std::optional<QString> ReadString(const QString& key, const QString& name) const = 0;
    // The names of the key's direct subkeys; empty when the key is absent.
    virtual QStringList SubKeys(const QString& key) const = 0;
    // Creates the key with every parent; throws std::runtime_error when it cannot.
    virtual void CreateKey(const QString& key) = 0;
    // Throws std::runtime_error with a readable message when the value cannot be stored.
    virtual void WriteString(const QString& key, const QString& name, const QString& value) = 0;
    // False when there was nothing to delete.
    virtual bool DeleteValue(const QString& key, const QString& name) = 0;
    // Deletes the key with its values and subkeys; false when it did not exist.
    virtual bool DeleteKey(const QString& key) = 0;
};
