#pragma once

#include <QColor>
#include <QStringView>
#include <optional>

// Values as the engine's files write them: lengths in screen pixels at 96 per
// inch, decimals with the designing computer's separator, Delphi colours and
// booleans.

inline constexpr double Fr3PixelsPerMillimetre = 96 / 25.4;

// "13,22834646" and "13.22834646" alike; nothing for text that is no finite number.
std::optional<double> Fr3Number(QStringView text);

inline double PixelsToMillimetres(double pixels)
{
    return pixels / Fr3PixelsPerMillimetre;
}

// "True"/"False" or "1"/"0", letter case ignored; nothing for anything else.
std::optional<bool> Fr3Boolean(QStringView text);

// A TColor: 0x00BBGGRR, or a negative system colour (clWindow, clBtnFace...)
// in the colours of the system's usual scheme. clNone gives an invalid
// colour (nothing drawn); nothing for text that is no colour.
std::optional<QColor> Fr3Color(QStringView text);
