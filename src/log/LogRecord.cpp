#include "LogRecord.h"

QString FormatLogLine(const TLogRecord& record)
{
    const DateTimeParts parts = DecodeDateTime(ToLocalDateTime(record.Time));
    return QString::asprintf("%.2d.%.2d.%.4d %.2d:%.2d:%.2d.%d - ", parts.day, parts.month,
                             parts.year, parts.hour, parts.minute, parts.second,
                             parts.millisecond) +
           record.Text;
}
