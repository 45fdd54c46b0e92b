#pragma once

#include "ReplacementFile.h"

#include <QIODevice>
#include <QString>
#include <functional>

// Writes a new file that replaces the target only once everything was
// written (a ReplacementFile): a failure leaves an earlier file as it was.
// Throws ReportError naming the file; `write` may throw as well.
void WriteFileAtomically(const QString& fileName, FileReaders readers,
                         const std::function<void(QIODevice&)>& write);

// Opens a file for reading or throws ReportError naming it.
QByteArray ReadWholeFile(const QString& fileName);
