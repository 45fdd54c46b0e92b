#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// Reads the version resource of an executable: the block of "\path=value"
// lines that our build links into every program (see VersionResource.cpp.in).
// Sub-block paths are those of a Windows version resource, compared without
// regard to case: "\VarFileInfo\Translation", "\StringFileInfo\041904e3\FileVersion".
class TVersionInfo {
public:
    // FileName is the running executable.
    TVersionInfo();

    QString FileName() const { return fileName_; }
    // Discards the loaded resource.
    void SetFileName(const QString& fileName);

    // Language and code page of the first translation, "%.4x%.4x"; empty when
    // the resource has none.
    QString Translation();

    // Throws std::runtime_error when the file has no readable version resource.
    std::optional<QString> Query(const QString& subBlock);
    // Empty when the resource lacks the string.
    QString GetVersionString(const QString& name);
    QString GetFileVersion();

private:
    void LoadVersionBuffer();

    QString fileName_;
    std::optional<QHash<QString, QString>> entries_;
    QString translation_;
};

// The version of the running executable, shown in the log and the About box.
TVersionInfo& ExeVersionInfo();
