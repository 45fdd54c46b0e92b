#include "Fr3Values.h"

#include <QString>
#include <array>
#include <cmath>

namespace {

// The system colours by their index (the low byte of a negative TColor).
constexpr std::array<QRgb, 31> SystemColors{
    0xc8c8c8, // scroll bar
    0x000000, // desktop
    0x99b4d1, // active caption
    0xbfcddb, // inactive caption
    0xf0f0f0, // menu
    0xffffff, // window
    0x646464, // window frame
    0x000000, // menu text
    0x000000, // window text
    0x000000, // caption text
    0xb4b4b4, // active border
    0xf4f7fc, // inactive border
    0xababab, // application workspace
    0x3399ff, // highlight
    0xffffff, // highlighted text
    0xf0f0f0, // button face
    0xa0a0a0, // button shadow
    0x6d6d6d, // grey text
    0x000000, // button text
    0x000000, // inactive caption text
    0xffffff, // button highlight
    0x696969, // 3D dark shadow
    0xe3e3e3, // 3D light
    0x000000, // tooltip text
    0xffffe1, // tooltip background
    0x000000, // (unused)
    0x0066cc, // hot light
    0xb9d1ea, // gradient active caption
    0xd7e4f2, // gradient inactive caption
    0x3399ff, // menu highlight
    0xf0f0f0, // menu bar
};

constexpr qint64 NoColor = 0x1FFFFFFF;      // clNone
constexpr qint64 DefaultColor = 0x20000000; // clDefault: whatever the object would have

} // namespace

std::optional<double> Fr3Number(QStringView text)
{
    QString normal = text.trimmed().toString();
    normal.replace(u',', u'.');
    bool ok = false;
    const double value = normal.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> Fr3Boolean(QStringView text)
{
    const QStringView word = text.trimmed();
    if (word.compare(u"True", Qt::CaseInsensitive) == 0 || word == u"1")
        return true;
    if (word.compare(u"False", Qt::CaseInsensitive) == 0 || word == u"0")
        return false;
    return std::nullopt;
}

std::optional<QColor> Fr3Color(QStringView text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < INT32_MIN || value > UINT32_MAX)
        return std::nullopt;
    const auto bits = static_cast<quint32>(value);
    if (value == NoColor || value == DefaultColor)
        return QColor();
    if (bits & 0x80000000u) {
        const quint32 index = bits & 0xFFu;
        if (index >= SystemColors.size())
            return std::nullopt;
        return QColor::fromRgb(SystemColors[index]);
    }
    if (bits > 0xFFFFFFu)
        return std::nullopt;
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}
