#pragma once

#include "DateTime.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// The built-in types of the binary encoding, numbered as on the wire.
enum class UaType : quint8 {
    Null = 0,
    Boolean = 1,
    SByte = 2,
    Byte = 3,
    Int16 = 4,
    UInt16 = 5,
    Int32 = 6,
    UInt32 = 7,
    Int64 = 8,
    UInt64 = 9,
    Float = 10,
    Double = 11,
    String = 12,
    DateTime = 13,
    Guid = 14,
    ByteString = 15,
    XmlElement = 16,
    NodeId = 17,
    ExpandedNodeId = 18,
    StatusCode = 19,
    QualifiedName = 20,
    LocalizedText = 21,
    ExtensionObject = 22,
    DataValue = 23,
    Variant = 24,
    DiagnosticInfo = 25,
};
constexpr quint8 UaLastBuiltInType = 25;

// 100 ns ticks since 1601-01-01 UTC; 0 is "no time".
using UaDateTime = qint64;
UaDateTime ToUaDateTime(SystemTimePoint instant);

struct UaNodeId {
    using Identifier = std::variant<quint32, QString, QUuid, QByteArray>;

    quint16 namespaceIndex = 0;
    Identifier identifier = quint32(0);

    static UaNodeId Numeric(quint32 id, quint16 ns = 0) { return {ns, id}; }
    static UaNodeId Text(QString id, quint16 ns) { return {ns, std::move(id)}; }

    bool IsNull() const;
    bool IsNumeric(quint32 id) const
    {
        return namespaceIndex == 0 && std::holds_alternative<quint32>(identifier) &&
               std::get<quint32>(identifier) == id;
    }
    // The numeric identifier in namespace 0, or 0.
    quint32 NumericInNamespaceZero() const;

    friend bool operator==(const UaNodeId&, const UaNodeId&) = default;
};
size_t qHash(const UaNodeId& id, size_t seed = 0);

struct UaExpandedNodeId {
    UaNodeId nodeId;
    QString namespaceUri;
    quint32 serverIndex = 0;

    friend bool operator==(const UaExpandedNodeId&, const UaExpandedNodeId&) = default;
};

struct UaQualifiedName {
    quint16 namespaceIndex = 0;
    QString name;

    friend bool operator==(const UaQualifiedName&, const UaQualifiedName&) = default;
};

struct UaLocalizedText {
    QString locale;
    QString text;

    friend bool operator==(const UaLocalizedText&, const UaLocalizedText&) = default;
};

// A structure kept in its encoded form; its body is decoded by whoever knows the type.
struct UaExtensionObject {
    enum class Encoding : quint8 { None = 0, Binary = 1, Xml = 2 };

    UaNodeId typeId;
    Encoding encoding = Encoding::None;
    QByteArray body;

    friend bool operator==(const UaExtensionObject&, const UaExtensionObject&) = default;
};

struct UaDiagnosticInfo {
    std::optional<qint32> symbolicId;
    std::optional<qint32> namespaceUri;
    std::optional<qint32> localizedText;
    std::optional<qint32> locale;
    std::optional<QString> additionalInfo;
    std::optional<quint32> innerStatusCode;
    std::shared_ptr<const UaDiagnosticInfo> innerDiagnosticInfo;

    bool operator==(const UaDiagnosticInfo& other) const;
};

struct UaVariant;
struct UaDataValue;

// One element of a variant. Integers of every width are held widened; the
// variant's type says how they travel.
using UaScalar =
    std::variant<std::monostate, bool, qint64, quint64, double, QString, QByteArray, QUuid,
                 UaNodeId, UaExpandedNodeId, UaQualifiedName, UaLocalizedText, UaExtensionObject,
                 std::shared_ptr<const UaDataValue>, std::shared_ptr<const UaVariant>,
                 std::shared_ptr<const UaDiagnosticInfo>>;

// The elements of a variant. A lone element is held in place, so that a
// scalar value (what items change by and most reads return) allocates
// nothing of its own.
class UaScalarList {
public:
    UaScalarList() = default;
    explicit UaScalarList(std::vector<UaScalar> elements) : many_(std::move(elements)) {}

    size_t size() const { return inPlace_ ? 1 : many_.size(); }
    bool empty() const { return size() == 0; }
    const UaScalar* begin() const { return inPlace_ ? &one_ : many_.data(); }
    const UaScalar* end() const { return begin() + size(); }
    const UaScalar& front() const { return *begin(); }
    const UaScalar& operator[](size_t index) const { return begin()[index]; }

    void reserve(size_t count);
    void push_back(UaScalar element);

private:
    UaScalar one_;
    std::vector<UaScalar> many_;
    bool inPlace_ = false;
};

struct UaVariant {
    UaType type = UaType::Null;
    bool isArray = false;
    UaScalarList values;
    std::vector<qint32> dimensions;

    static UaVariant Scalar(UaType type, UaScalar value);
    static UaVariant Array(UaType type, std::vector<UaScalar> values);
    static UaVariant StringArray(const QStringList& texts);

    bool IsNull() const { return type == UaType::Null; }
    const UaScalar& First() const { return values.front(); }

    bool operator==(const UaVariant& other) const;
};

struct UaDataValue {
    UaVariant value;
    std::optional<quint32> status;
    std::optional<UaDateTime> sourceTimestamp;
    std::optional<quint16> sourcePicoseconds;
    std::optional<UaDateTime> serverTimestamp;
    std::optional<quint16> serverPicoseconds;

    friend bool operator==(const UaDataValue&, const UaDataValue&) = default;
};

// Which of a value's time stamps a client asked for.
enum class UaTimestampsToReturn : quint32 { Source = 0, Server = 1, Both = 2, Neither = 3 };
inline bool WantsSourceTimestamp(UaTimestampsToReturn which)
{
    return which == UaTimestampsToReturn::Source || which == UaTimestampsToReturn::Both;
}
inline bool WantsServerTimestamp(UaTimestampsToReturn which)
{
    return which == UaTimestampsToReturn::Server || which == UaTimestampsToReturn::Both;
}
