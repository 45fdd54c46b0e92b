#pragma once

#include <optional>

// The byte of a character in the Cyrillic Windows code page of the
// configuration file, or nothing when the code page lacks it.
std::optional<char> ToWindows1251(char16_t character);
