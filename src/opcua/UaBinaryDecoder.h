#pragma once

#include "UaTypes.h"

#include <QByteArrayView>
#include <functional>

struct UaDecodingLimits {
    int maxDepth = 32;
    quint32 maxArrayLength = 100000;
    quint32 maxStringLength = 1024 * 1024;
};

// Reads the binary encoding from a buffer that it does not own. Every length
// is checked against the bytes that remain before anything is allocated, and
// nesting is bounded; a violation throws UaProtocolError.
class UaBinaryDecoder {
public:
    explicit UaBinaryDecoder(QByteArrayView data, UaDecodingLimits limits = {});

    qsizetype Remaining() const { return data_.size() - position_; }
    QByteArrayView Rest() const { return data_.sliced(position_); }

    bool ReadBoolean();
    qint8 ReadSByte();
    quint8 ReadByte();
    qint16 ReadInt16();
    quint16 ReadUInt16();
    qint32 ReadInt32();
    quint32 ReadUInt32();
    qint64 ReadInt64();
    quint64 ReadUInt64();
    float ReadFloat();
    double ReadDouble();
    // A null string (length -1) comes back as a null QString, an empty one as empty.
    QString ReadString();
    UaDateTime ReadDateTime() { return ReadInt64(); }
    QUuid ReadGuid();
    QByteArray ReadByteString();
    UaNodeId ReadNodeId();
    UaExpandedNodeId ReadExpandedNodeId();
    quint32 ReadStatusCode() { return ReadUInt32(); }
    UaQualifiedName ReadQualifiedName();
    UaLocalizedText ReadLocalizedText();
    UaExtensionObject ReadExtensionObject();
    UaDataValue ReadDataValue();
    UaVariant ReadVariant();
    UaDiagnosticInfo ReadDiagnosticInfo();

    // An array: its length (-1 for null, read as empty), then the elements.
    // minElementSize is the fewest bytes one element can take.
    template <typename T>
    std::vector<T> ReadArray(const std::function<T(UaBinaryDecoder&)>& readElement,
                             int minElementSize)
    {
        const qint32 count = ReadArrayLength(minElementSize);
        std::vector<T> elements;
        elements.reserve(count);
        for (qint32 i = 0; i < count; ++i)
            elements.push_back(readElement(*this));
        return elements;
    }
    // Checked against the remaining bytes; -1 (null) reads as 0.
    qint32 ReadArrayLength(int minElementSize);

    std::vector<QString> ReadStringArray();

private:
    const char* Take(qsizetype count);
    UaScalar ReadScalar(UaType type);
    void Enter();

    QByteArrayView data_;
    qsizetype position_ = 0;
    UaDecodingLimits limits_;
    int depth_ = 0;
};
