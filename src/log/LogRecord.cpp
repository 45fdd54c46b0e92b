#include "LogRecord.h"

#include <cstdio>

QString FormatLogLine(const TLogRecord& record)
{
    const DateTimeParts time = DecodeDateTime(ToLocalDateTime(record.Time));
    // The C library's formatting: QString::asprintf would cost the writer more
    // than the rest of the line put together.
    char stamp[64];
    const int length =
        std::snprintf(stamp, sizeof stamp, "%.2d.%.2d.%.4d %.2d:%.2d:%.2d.%d - ", time.day,
                      time.month, time.year, time.hour, time.minute, time.second, time.millisecond);
    QString line;
    line.reserve(length + record.Text.size());
    line += QLatin1StringView(stamp, length);
    line += record.Text;
    return line;
}
