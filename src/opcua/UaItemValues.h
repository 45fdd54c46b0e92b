#pragma once

#include "OpcValue.h"
#include "UaTypes.h"

#include <optional>

// Between the item server's values and codes and their OPC UA forms.

UaVariant ToUaVariant(const OpcValue& value);
// Nothing for a value no item can hold (arrays, structures, ...).
std::optional<OpcValue> FromUaVariant(const UaVariant& value);
// The DataType node of an item whose values have this type.
quint32 DataTypeOf(OpcVarType type);
quint32 StatusFromOpcResult(quint32 code);
// Good, uncertain or bad, from the two quality bits of an item's quality word.
quint32 StatusFromQuality(quint16 quality);
