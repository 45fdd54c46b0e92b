#pragma once

#include <QByteArrayView>
#include <optional>
#include <string>

// Reads data as a prepared report; for a report it takes, checks that
// writing it and reading the result gives the same report. Returns what went
// wrong, if anything.
std::optional<std::string> CheckPreparedReportRoundTrip(QByteArrayView data);
