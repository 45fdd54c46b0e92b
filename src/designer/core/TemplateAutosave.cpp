/*
 * Keeps at most one autosaved copy of each template in a folder. Write stores the XML under a name
 * that CopyOf derives from the template's path, Left returns the copy only when it differs from
 * the saved template, and Remove deletes it. All templates that were never saved share one copy
 * named "new".
 */
#include "TemplateAutosave.h"

#include "AtomicFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

TemplateAutosave::TemplateAutosave(QString folder) : folder_(std::move(folder))
{}

// The name is the first 32 hex digits (128 bits) of the SHA-256 of the absolute path, so relative
// and absolute spellings of the same file share one copy.
QString TemplateAutosave::CopyOf(const QString& templateFile) const
{
    // Named by a digest of the path, so that any path makes a plain file name.
    const QString key =
        templateFile.isEmpty()
            ? QStringLiteral("new")
            : QString::fromLatin1(
                  QCryptographicHash::hash(QFileInfo(templateFile).absoluteFilePath().toUtf8(),
                                           QCryptographicHash::Sha256)
                      .toHex()
                      .left(32));
    return QDir(folder_).filePath(key + QStringLiteral(".fr3"));
}

void TemplateAutosave::Write(const QString& templateFile, const QByteArray& xml) const
{
    // The folder is created first, since the atomic write needs it to exist.
    QDir().mkpath(folder_);
    WriteFileAtomically(CopyOf(templateFile), FileReaders::Owner,
                        [&](QIODevice& device) { device.write(xml); });
}

std::optional<QByteArray> TemplateAutosave::Left(const QString& templateFile) const
{
    QFile copy(CopyOf(templateFile));
    if (!copy.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray contents = copy.readAll();
    QFile original(templateFile);
    // A copy equal to the saved template is not lost work; when the template cannot be read, the
    // copy is returned.
    if (!templateFile.isEmpty() && original.open(QIODevice::ReadOnly) &&
        original.readAll() == contents)
        return std::nullopt;
    return contents;
}

void TemplateAutosave::Remove(const QString& templateFile) const
{
    QFile::remove(CopyOf(templateFile));
}
