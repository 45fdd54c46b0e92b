#pragma once

#include "UaRandom.h"

#include <QByteArrayView>
#include <optional>
#include <string>

// Feeds bytes into a server connection as a client's stream and checks that
// every answer is a well-formed chunk; reads the same bytes as a variant and
// checks that encoding it is stable. Returns what went wrong, or nothing.
std::optional<std::string> CheckOpcUaInput(QByteArrayView input);

// Tokens and nonces that come out the same in every run, so that a kept
// input's session token is the one its server hands out.
UaRandomSource RepeatableRandom();
