#pragma once

#include "OpcValue.h"

#include <QString>
#include <cstdint>
#include <stdexcept>

QString VarTypeName(OpcVarType type);

// A value that cannot be converted to the requested type. The message names
// the value and both types, e.g. "Could not convert variant of type (String)
// "abc" into type (Boolean)".
class VariantConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value of a tag: an item's value as the tag model uses it.
//
// ConvertTo and the To... helpers follow the item values' conversion
// (ConvertOpcValue), so a tag converts a value as a client's write does, with
// one difference: a Null stays Null whatever the target (a written Null is kept
// as such), though ToBoolean, ToString and ToUInt16 fail on it. Every failing
// conversion throws VariantConversionError.
class TagValue {
public:
    TagValue() = default; // Empty
    TagValue(OpcValue value) : value_(std::move(value)) {}
    TagValue(bool value) : value_(value) {}
    TagValue(std::uint8_t value) : value_(value) {}
    TagValue(std::uint16_t value) : value_(value) {}
    TagValue(std::uint32_t value) : value_(value) {}
    TagValue(std::int32_t value) : value_(value) {}
    TagValue(std::int64_t value) : value_(static_cast<qint64>(value)) {}
    TagValue(double value) : value_(value) {}
    TagValue(QString value) : value_(std::move(value)) {}
    TagValue(UtcTicks value) : value_(value) {}
    TagValue(const char*) = delete; // say QStringLiteral, or it becomes a Boolean

    static TagValue Null() { return OpcValue::Null(); }

    OpcVarType Type() const { return value_.Type(); }
    bool IsEmpty() const { return Type() == OpcVarType::Empty; }
    bool IsNull() const { return Type() == OpcVarType::Null; }

    TagValue ConvertTo(OpcVarType type) const;
    bool ToBoolean() const;
    QString ToString() const;
    std::uint16_t ToUInt16() const;
    UtcTicks ToDateTime() const;

    // The value for messages: its text, or the type's name when it has none.
    QString Describe() const;
    // The value as clients are served it.
    const OpcValue& ItemValue() const { return value_; }

    // The comparison that detects a changed tag: values of the same type
    // compare by value; numbers and Booleans compare numerically whatever
    // their types; a string and a number compare as strings; Empty and Null
    // equal only themselves.
    friend bool operator==(const TagValue& a, const TagValue& b);

private:
    template <typename T> T ConvertedAs(OpcVarType type) const;

    OpcValue value_;
};
