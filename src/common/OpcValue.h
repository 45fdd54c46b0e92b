#pragma once

#include "UtcTicks.h"

#include <QString>
#include <variant>

// OLE variant type codes of the values an item server hands over.
enum class OpcVarType : quint16 {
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

struct OpcNull {
    friend bool operator==(OpcNull, OpcNull) { return true; }
};

// An item's value as an OLE-style variant; default-constructed it is empty.
class OpcValue {
public:
    using Storage = std::variant<std::monostate, OpcNull, qint32, double, QString, bool, quint8,
                                 quint16, qint64, quint32, UtcTicks>;

    OpcValue() = default;
    OpcValue(bool value) : storage_(value) {}
    OpcValue(quint8 value) : storage_(value) {}
    OpcValue(quint16 value) : storage_(value) {}
    OpcValue(quint32 value) : storage_(value) {}
    OpcValue(qint32 value) : storage_(value) {}
    OpcValue(qint64 value) : storage_(value) {}
    OpcValue(double value) : storage_(value) {}
    OpcValue(QString value) : storage_(std::move(value)) {}
    OpcValue(UtcTicks value) : storage_(value) {}
    OpcValue(const char*) = delete;
    static OpcValue Null() { return OpcValue(Storage(OpcNull{})); }

    OpcVarType Type() const;
    bool IsEmpty() const { return std::holds_alternative<std::monostate>(storage_); }
    bool IsNull() const { return std::holds_alternative<OpcNull>(storage_); }
    const Storage& Get() const { return storage_; }

    friend bool operator==(const OpcValue&, const OpcValue&) = default;

private:
    explicit OpcValue(Storage storage) : storage_(std::move(storage)) {}

    Storage storage_;
};

// The variant conversion: the value as the given type, as OLE converts variants.
//
// - to Boolean: "True"/"False" in any case, or any number (text too): 0 is
//   false, anything else true;
// - to String: "True"/"False", integers in decimal, doubles with up to 15
//   significant digits ("1E+20"), dates as ISO 8601 in UTC, Empty as "";
// - to a number: decimal text with blanks around (no "inf" or "nan"), true as
//   -1, Empty as 0, a date as the OLE date of its local time (days since 30
//   December 1899); fractions round half to even into integers;
// - to DateTime: ISO 8601 text, or a number as an OLE date of local time;
// - to Empty gives Empty, to Null gives Null; a Null converts to nothing else.
//
// Throws OpcError with OpcResult::TypeMismatch when there is no such
// conversion and with OpcResult::Overflow when the value does not fit.
OpcValue ConvertOpcValue(const OpcValue& value, OpcVarType type);
