#pragma once

#include "RunRecord.h"

#include <QString>
#include <vector>

// The runs as CSV (RFC 4180: comma-separated, CRLF line ends, a field with a
// comma, a quote or a line break in double quotes, its quotes doubled), with
// a header line. Times are local ISO 8601 with the offset from UTC.
QString RunsCsv(const std::vector<RunRecord>& runs);
