#include "AtomicFile.h"

#include "ReportError.h"

#include <QDir>
#include <QFile>

void WriteFileAtomically(const QString& fileName, FileReaders readers,
                         const std::function<void(QIODevice&)>& write)
{
    ReplacementFile file(fileName, readers);
    write(file.Device());
    // A device error during writing makes Commit fail and keeps the target.
    file.Commit();
}

QByteArray ReadWholeFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("cannot open %1: %2")
                              .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    return file.readAll();
}
