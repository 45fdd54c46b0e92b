#include "AtomicFile.h"

#include <QFile>
#include <QSaveFile>
#include <optional>
#include <stdexcept>

namespace {

[[noreturn]] void Fail(const QString& what, const QString& fileName, const QFileDevice& file)
{
    throw std::runtime_error(
        QStringLiteral("%1 %2: %3").arg(what, fileName, file.errorString()).toStdString());
}

void Replace(const QString& fileName, const QByteArray& content,
             std::optional<QFileDevice::Permissions> permissions,
             const std::function<void()>& beforeReplace)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.flush() || (permissions && !file.setPermissions(*permissions)))
        Fail(QStringLiteral("Cannot save"), fileName, file);
    if (beforeReplace)
        beforeReplace(); // the temporary file is discarded when this throws
    if (!file.commit())
        Fail(QStringLiteral("Cannot save"), fileName, file);
}

} // namespace

void ReplaceFileContent(const QString& fileName, const QByteArray& content,
                        const std::function<void()>& beforeReplace)
{
    Replace(fileName, content, std::nullopt, beforeReplace);
}

void KeepCopyOf(const QString& fileName, const QString& copyName)
{
    QFile file(fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Cannot keep a copy of"), fileName, file);
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        Fail(QStringLiteral("Cannot keep a copy of"), fileName, file);
    Replace(copyName, content, file.permissions(), {});
}
