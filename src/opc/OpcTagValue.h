#pragma once

#include "OpcValue.h"
#include "TagValue.h"

// The tag model and the OPC UA layer each have their own variant; both use
// the OLE type codes, so a value crosses unchanged in type and content.
OpcValue ToOpcValue(const TagValue& value);
TagValue ToTagValue(const OpcValue& value);
