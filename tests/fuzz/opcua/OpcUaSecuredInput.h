#pragma once

#include "UaConnection.h"

#include <QByteArrayView>
#include <optional>
#include <string>

// Inputs that begin with 'S' reach what a secured channel does with the
// chunks of an established channel: the harness opens the channel as a client
// would (and an activated session when asked), then sends the input's chunk
// records under the channel's keys. The byte after 'S' picks the policy
// (bits 0-1), Sign (bit 2) instead of SignAndEncrypt, and a session (bit 3).
// Each record is a flags byte, a 16-bit little-endian length and that many
// bytes (fewer at the end of the input); the flags say how to send them:
//   bits 0-1  final MSG chunk, intermediate, abort, or CLO
//   bit 2     the bytes begin with their own sequence header
//   bit 3     the bytes end with their own padding
//   bit 4     the signature is spoiled
//   bit 5     the bytes follow the chunk's ids as they are, neither signed nor encrypted
//   bit 6     a token id the channel does not know
//   bit 7     the session's authentication token goes in after the request's type id
constexpr char SecuredInputMark = 'S';

// The client's key pair; the fuzzed server has to trust its certificate.
const UaKeyPair& SecuredInputClient();

// Sends a secured input to a fresh connection of a server with that
// security and keeps every reply in output. Returns why the harness could
// not open the channel, or nothing.
std::optional<std::string> FeedSecuredInput(QByteArrayView input, const UaServerSecurity& security,
                                            UaConnection& connection, SystemTimePoint now,
                                            QByteArray& output);
