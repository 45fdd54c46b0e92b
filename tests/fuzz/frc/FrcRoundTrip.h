#pragma once

#include "FrcReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <string>

// Writes a table as a language file that ReadFrc reads back to the same table.
QByteArray WriteFrc(const FrcTable& table);

// Reads data as a language file; for an accepted file, checks that its table
// survives being written and read again. Returns what went wrong, if anything.
std::optional<std::string> CheckFrcRoundTrip(QByteArrayView data);
