#pragma once

#include "SettingsStore.h"

#include <QString>

// A SettingsStore kept as a tree of folders, one per key, each holding its
// values in a human-readable "values.ini". The default root is
// $XDG_CONFIG_HOME/taskvane/registry (~/.config/taskvane/registry).
class FileSettingsStore final : public SettingsStore {
public:
    explicit FileSettingsStore(QString root);

    static QString DefaultRoot();

    // Throws std::runtime_error naming the folder when the store exists but a
    // folder or a values file of it cannot be read. A store that does not
    // exist yet is the empty store. Every read throws the same way.
    void CheckReadable() const;

    bool KeyExists(const QString& key) const override;
    std::optional<QString> ReadString(const QString& key, const QString& name) const override;
    QStringList SubKeys(const QString& key) const override;
    void CreateKey(const QString& key) override;
    void WriteString(const QString& key, const QString& name, const QString& value) override;
    bool DeleteValue(const QString& key, const QString& name) override;
    bool DeleteKey(const QString& key) override;

private:
    // The folder of an existing key, found without regard to case; empty when absent.
    QString FindKeyFolder(const QString& key) const;
    QString CreateKeyFolder(const QString& key);

    QString root_;
};

// The store of the current user, created on first use.
SettingsStore& UserSettings();

// CheckReadable of the current user's store.
void CheckUserSettingsReadable();
