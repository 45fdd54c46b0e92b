/*
 * Writes a language-file table back as XML and checks that any table ReadFrc accepts reads back
 * identical from that XML. Refused input passes, and each failure message carries the written
 * text.
 */
#include "FrcRoundTrip.h"

#include "FuzzCheck.h"

namespace {

// Replaces &, ", < and > with entity references and bytes below 0x20 with decimal references, so a
// tab becomes &#9;. The apostrophe is left alone because values sit in double quotes. Bytes from
// 0x80 up pass unchanged because they are compared unsigned.
QByteArray Escape(QByteArrayView value)
{
    QByteArray out;
    for (const char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += "&#" + QByteArray::number(static_cast<unsigned char>(c)) + ';';
            else
                out += c;
        }
    }
    return out;
}

} // namespace

QByteArray WriteFrc(const FrcTable& table)
{
    QByteArray out = "<?xml version=\"1.1\" encoding=\"utf-8\"?>\n<Resources CodePage=\"" +
                     QByteArray::number(table.codePage) + "\">\n";
    // A text a&b is written as a&amp;amp;b and a name a&b as a&amp;b.
    for (const FrcEntry& entry : table.entries) {
        // The reader unescapes texts twice and names once.
        out += "  <StrRes Name=\"" + Escape(entry.name.toUtf8()) + "\" Text=\"" +
               Escape(Escape(entry.text.toUtf8())) + "\"/>\n";
    }
    out += "</Resources>\n";
    return out;
}

std::optional<std::string> CheckFrcRoundTrip(QByteArrayView data)
{
    std::optional<FrcTable> table;
    try {
        // A throw and an empty result both mean the input was not accepted, and neither is a
        // failure.
        table = ReadFrc(data);
    } catch (const FrcError&) {
        return std::nullopt; // refusing is a fine answer to any input
    }
    if (!table)
        return std::nullopt;
    const QByteArray written = WriteFrc(*table);
    try {
        // The tables are compared as optionals, so a second read that gives no table also counts
        // as different.
        if (ReadFrc(written) != table)
            return "the written table reads back differently:\n" + written.toStdString();
    } catch (const FrcError& error) {
        return std::string("the written table is refused: ") + error.what() + "\n" +
               written.toStdString();
    }
    return std::nullopt;
}

const FuzzCheck TargetCheck = CheckFrcRoundTrip;
