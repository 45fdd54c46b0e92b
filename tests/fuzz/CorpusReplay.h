#pragma once

#include <QByteArrayView>
#include <optional>
#include <string>

// What a fuzz target checks of one input: nothing when it holds, else why not.
using FuzzCheck = std::optional<std::string> (*)(QByteArrayView input);

// Replays every file of the folders named on the command line through the
// check, so that inputs the fuzzer once found stay tested in every build.
// The exit status of the replay program.
int ReplayCorpus(int argc, char* argv[], FuzzCheck check);
