#pragma once

#include "UaBinaryEncoder.h"
#include "UaServerConfig.h"

class UaServer;

// The policy id of the anonymous user token.
extern const QString AnonymousPolicyId;

void WriteApplicationDescription(UaBinaryEncoder& encoder, const UaServerConfig& config);
// Every endpoint the server offers, with its certificate.
void WriteEndpointDescriptions(UaBinaryEncoder& encoder, const UaServer& server);
