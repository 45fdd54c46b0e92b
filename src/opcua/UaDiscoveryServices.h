#pragma once

#include "UaBinaryEncoder.h"
#include "UaServerConfig.h"

// The one endpoint: SecurityPolicy None, mode None, anonymous users.
extern const QString AnonymousPolicyId;

void WriteApplicationDescription(UaBinaryEncoder& encoder, const UaServerConfig& config);
void WriteEndpointDescription(UaBinaryEncoder& encoder, const UaServerConfig& config);
