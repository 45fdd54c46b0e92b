#include "AtomicFile.h"

#include "ReportError.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

void WriteFileAtomically(const QString& fileName, const std::function<void(QIODevice&)>& write)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("cannot write %1: %2")
                              .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    write(file);
    // A device error during writing makes commit fail and keeps the target.
    if (!file.commit())
        throw ReportError(QStringLiteral("cannot write %1: %2")
                              .arg(QDir::toNativeSeparators(fileName), file.errorString()));
}

QByteArray ReadWholeFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("cannot open %1: %2")
                              .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    return file.readAll();
}
