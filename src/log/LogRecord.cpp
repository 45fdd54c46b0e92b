#include "LogRecord.h"

#include <algorithm>
#include <cstdio>

namespace {

// Characters that end a line or hide text: controls, the Unicode line and
// paragraph separators.
bool NeedsEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// A value written by a client could otherwise forge a line of its own.
void AppendEscaped(QString& line, const QString& text)
{
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (!NeedsEscape(code)) {
            line += c;
            continue;
        }
        switch (code) {
        case u'\r':
            line += QLatin1StringView("\\r");
            break;
        case u'\n':
            line += QLatin1StringView("\\n");
            break;
        case u'\t':
            line += QLatin1StringView("\\t");
            break;
        default:
            line += QString::asprintf(code <= 0xFF ? "\\x%02X" : "\\u%04X", unsigned{code});
        }
    }
}

} // namespace

QString EscapedControls(const QString& text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return NeedsEscape(c.unicode()); }))
        return text;
    QString escaped;
    escaped.reserve(text.size() + 8);
    AppendEscaped(escaped, text);
    return escaped;
}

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
    if (std::none_of(record.Text.begin(), record.Text.end(),
                     [](QChar c) { return NeedsEscape(c.unicode()); }))
        line += record.Text;
    else
        AppendEscaped(line, record.Text);
    return line;
}
