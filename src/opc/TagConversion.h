#pragma once

#include "OpcValue.h"

#include <QString>
#include <stdexcept>

QString VarTypeName(OpcVarType type);

// A value that cannot be converted to the requested type. The message names
// the value and both types, e.g. "Could not convert variant of type (String)
// "abc" into type (Boolean)".
class VariantConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A tag converts a value as a client's write does (ConvertOpcValue), with one
// difference: a Null stays Null whatever the target, because a written Null
// is kept for the tag's owner to judge. Throws VariantConversionError.
OpcValue ConvertTagValue(const OpcValue& value, OpcVarType type);

// A tag's value as the owner takes it in; these fail on a Null as well.
bool TagBoolean(const OpcValue& value);
QString TagText(const OpcValue& value);

// The value for messages: its text, or the type's name when it has none.
QString DescribeValue(const OpcValue& value);
