#pragma once

#include "UtcTicks.h"

#include <QString>
#include <cstdint>
#include <stdexcept>
#include <variant>

// OLE variant type codes, the canonical data types of OPC items.
enum class VarType : std::uint16_t {
    Empty = 0,
    Null = 1,
    Int32 = 3,
    Double = 5,
    DateTime = 7,
    String = 8,
    Boolean = 11,
    UInt8 = 17,
    UInt16 = 18,
    UInt32 = 19,
    Int64 = 20,
};

QString VarTypeName(VarType type);

// A value that cannot be converted to the requested type. The message names
// the value and both types, e.g. "Could not convert variant of type (String)
// "abc" into type (Boolean)".
class VariantConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The value of a tag: an OLE-style variant.
//
// ConvertTo and the To... helpers follow the item values' conversion
// (ConvertOpcValue), so a tag converts a value as a client's write does, with
// one difference: a Null stays Null whatever the target (a written Null is kept
// as such), though ToBoolean, ToString and ToUInt16 fail on it. Every failing
// conversion throws VariantConversionError.
class TagValue {
public:
    struct NullValue {
        friend bool operator==(NullValue, NullValue) = default;
    };
    using Storage =
        std::variant<std::monostate, NullValue, bool, std::uint8_t, std::uint16_t, std::int32_t,
                     std::int64_t, double, QString, std::uint32_t, UtcTicks>;

    TagValue() = default; // Empty
    TagValue(bool value) : value_(value) {}
    TagValue(std::uint8_t value) : value_(value) {}
    TagValue(std::uint16_t value) : value_(value) {}
    TagValue(std::uint32_t value) : value_(value) {}
    TagValue(std::int32_t value) : value_(value) {}
    TagValue(std::int64_t value) : value_(value) {}
    TagValue(double value) : value_(value) {}
    TagValue(QString value) : value_(std::move(value)) {}
    TagValue(UtcTicks value) : value_(value) {}
    TagValue(const char*) = delete; // say QStringLiteral, or it becomes a Boolean

    static TagValue Null() { return TagValue(NullValue{}); }

    VarType Type() const;
    bool IsEmpty() const { return Type() == VarType::Empty; }
    bool IsNull() const { return Type() == VarType::Null; }

    TagValue ConvertTo(VarType type) const;
    bool ToBoolean() const;
    QString ToString() const;
    std::uint16_t ToUInt16() const;
    UtcTicks ToDateTime() const;

    // The value for messages: its text, or the type's name when it has none.
    QString Describe() const;
    // The value as stored, for a conversion into another variant without text between.
    const Storage& Get() const { return value_; }

    // The comparison that detects a changed tag: values of the same type
    // compare by value; numbers and Booleans compare numerically whatever
    // their types; a string and a number compare as strings; Empty and Null
    // equal only themselves.
    friend bool operator==(const TagValue& a, const TagValue& b);

private:
    explicit TagValue(NullValue null) : value_(null) {}
    template <typename T> T ConvertedAs(VarType type) const;

    Storage value_;
};
