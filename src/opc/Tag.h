#pragma once

#include "ClientFileUse.h"
#include "DateTime.h"
#include "TagConversion.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// 100-nanosecond intervals since 1 January 1601 UTC, the time stamp OPC clients receive.
using FileTime = std::uint64_t;

// Called when the owner publishes a changed value: value, quality, time stamp.
// Whatever the subscriber needs besides (its client item) lives in the function.
using DataChangeCallback = std::function<void(const OpcValue&, std::uint16_t, FileTime)>;

// One published process value. Its owner (a task's TaskItems) keeps it; the
// OPC item server finds it through TagsList. Not thread-safe: tags live on
// the main thread.
class TTag {
public:
    static constexpr std::uint16_t QualityGood = 192;

    TTag();
    virtual ~TTag() = default;
    TTag(const TTag&) = delete;
    TTag& operator=(const TTag&) = delete;

    // Copies name, desc, fileUse and type (through SetType), never the value,
    // item id or handle.
    virtual void Assign(const TTag& source);
    // Stores a value written by a client or by the owner; throws VariantConversionError.
    virtual void SetValue(const OpcValue& value) = 0;
    virtual bool IsReadOnly() const = 0;

    // Converts Value to the new type and makes that the last published value,
    // so that a change of type is not taken for a change of value.
    void SetType(std::uint16_t typeCode);
    // Value converted to type, as clients are served it; throws VariantConversionError.
    OpcValue GetValue() const;

    // The lists that find tags by item id re-index after a change.
    const QString& ItemId() const { return itemId_; }
    void SetItemId(const QString& itemId);
    std::int32_t Handle() const { return handle_; }
    std::uint16_t Type() const { return type_; }

    QString name = QStringLiteral("Тег");
    QString desc;
    OpcValue Value = quint8{0};
    OpcValue LastValue = quint8{0};
    std::uint16_t Quality = 0;
    UtcTicks TimeStamp; // when the value was last published
    DataChangeCallback OnDataChange;
    // Called after a client's write was stored, so that the owner takes it in at once.
    std::function<void()> OnWritten;
    // The session name of the OPC client that wrote the tag last (empty for a
    // nameless one); an owner that takes a write in clears it.
    QString WrittenBy;
    // The user that client's session logged in as (empty: anonymous), kept
    // and cleared with WrittenBy.
    QString WrittenByUser;
    // Set when what clients write is the path of a file the owner will read
    // or write: the item server lets only allowed files through.
    std::optional<ClientFileUse> fileUse;

    // Grows with every change of any tag's item id, so that indexes know they are stale.
    static std::uint64_t ItemIdGeneration();

private:
    QString itemId_;
    std::uint16_t type_ = static_cast<std::uint16_t>(OpcVarType::UInt16);
    const std::int32_t handle_;
};

// A tag that stores written values converted to its type.
class TSystemTag final : public TTag {
public:
    void Assign(const TTag& source) override;
    void SetValue(const OpcValue& value) override;
    bool IsReadOnly() const override { return ReadOnly; }

    bool ReadOnly = false;
};

// A tag that stores written values as they come and converts them when read.
class TSimpleTag final : public TTag {
public:
    void Assign(const TTag& source) override;
    void SetValue(const OpcValue& value) override;
    bool IsReadOnly() const override { return ReadOnly; }

    bool ReadOnly = false;
};
