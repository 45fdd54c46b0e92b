#pragma once

#include "DateTime.h"

#include <QString>

// One queued log line. The instant is turned into local date and time by the
// writer, so that callers pay nothing for it.
struct TLogRecord {
    SystemTimePoint Time;
    QString Text;
};

// "dd.MM.yyyy hh:mm:ss.<milliseconds without leading zeros> - <text>", with
// the text's control characters escaped ("\r", "\n", "\t", "\xHH", "\uHHHH")
// so that every record stays one line.
QString FormatLogLine(const TLogRecord& record);

// The text with its control characters escaped as a log line has them, for
// other places that print outside text on one line (a terminal, a CSV record).
QString EscapedControls(const QString& text);
