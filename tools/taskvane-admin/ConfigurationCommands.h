#pragma once

#include "DateTime.h"

#include <QString>

struct AdminConsole;

// The commands on configuration files. Each throws CommandFailure when it
// cannot do its work.

// Prints the document of an encrypted file as UTF-8 XML.
void DecryptCommand(const QString& fileName, AdminConsole& console);
// Encrypts an XML document (UTF-8 or windows-1251, as declared) into a file,
// replacing it atomically.
void EncryptCommand(const QString& xmlFileName, const QString& fileName);
// Reads the file as Taskvane does and tells what became of every task.
void CheckCommand(const QString& fileName, AdminConsole& console);
// The next `count` moments at or after `from` at which each task is due.
void NextCommand(const QString& fileName, SystemTimePoint from, int count, AdminConsole& console);
