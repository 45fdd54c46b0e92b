#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

// The Cyrillic Windows code page of the configuration file, in both directions.
QString FromWindows1251(QByteArrayView bytes);
// The byte of a character, or nothing when the code page lacks it.
std::optional<char> ToWindows1251(char16_t character);
