#pragma once

#include "DeliveryHistory.h"
#include "RunRecord.h"

#include <QString>
#include <map>
#include <vector>

// The runs as CSV (RFC 4180: comma-separated, CRLF line ends, a field with a
// comma, a quote or a line break in double quotes, its quotes doubled), with
// a header line. Times are local ISO 8601 with the offset from UTC.
//
// Text fields keep their control characters for a spreadsheet (Quoted), or
// carry them escaped as the log does (Escaped): a terminal then neither
// obeys a control sequence from a session name nor shows a record over two
// lines.
enum class CsvControls { Quoted, Escaped };
QString RunsCsv(const std::vector<RunRecord>& runs,
                const std::map<qint64, DeliveryRecord>& deliveries,
                CsvControls controls = CsvControls::Quoted);
