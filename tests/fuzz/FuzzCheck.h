#pragma once

#include <QByteArrayView>
#include <optional>
#include <string>

// What a fuzz target checks of one input: nothing when it holds, else why not.
using FuzzCheck = std::optional<std::string> (*)(QByteArrayView input);

// The check a fuzz target and its corpus replay are built around; each
// folder's check file defines it.
extern const FuzzCheck TargetCheck;
