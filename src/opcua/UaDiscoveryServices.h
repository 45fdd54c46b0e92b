#pragma once

#include "UaBinaryEncoder.h"
#include "UaServerConfig.h"

class UaServer;

// The policy ids of the anonymous and the user name tokens.
extern const QString AnonymousPolicyId;
extern const QString UserNamePolicyId;

void WriteApplicationDescription(UaBinaryEncoder& encoder, const UaServerConfig& config);
// Every endpoint the server offers, with its certificate.
void WriteEndpointDescriptions(UaBinaryEncoder& encoder, const UaServer& server);
