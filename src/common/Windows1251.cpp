#include "Windows1251.h"

#include <QStringDecoder>
#include <array>

namespace {

// Unicode to code page, built once from the system's own decoder.
struct EncodeTable {
    EncodeTable()
    {
        bytes.fill(-1);
        QStringDecoder decoder("windows-1251");
        for (int byte = 0; byte < 256; ++byte) {
            const char raw = static_cast<char>(byte);
            const QString decoded = decoder.decode(QByteArrayView(&raw, 1));
            if (decoded.size() == 1)
                bytes[decoded[0].unicode()] = static_cast<short>(byte);
        }
    }
    std::array<short, 0x10000> bytes;
};

} // namespace

std::optional<char> ToWindows1251(char16_t character)
{
    static const EncodeTable table;
    const short byte = table.bytes[character];
    if (byte < 0)
        return std::nullopt;
    return static_cast<char>(byte);
}
