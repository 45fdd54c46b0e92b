#pragma once

#include <QByteArrayView>
#include <optional>
#include <string>

// Reads data as a decrypted configuration document into tasks, as Taskvane
// loads its file; for the tasks it keeps, checks that writing them and
// reading the result gives the same tasks. Returns what went wrong, if anything.
std::optional<std::string> CheckConfigurationRoundTrip(QByteArrayView data);
