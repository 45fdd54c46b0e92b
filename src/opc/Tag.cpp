#include "Tag.h"

#include "Clock.h"

#include <atomic>
#include <stdexcept>

namespace {

std::atomic<std::int32_t> lastTagHandle{0};
std::atomic<std::uint64_t> itemIdGeneration{0};

OpcVarType ToVarType(std::uint16_t code)
{
    return static_cast<OpcVarType>(code);
}

} // namespace

TTag::TTag() : TimeStamp(ToUtcTicks(TheSystemClock().Now())), handle_(++lastTagHandle)
{}

void TTag::Assign(const TTag& source)
{
    name = source.name;
    desc = source.desc;
    fileUse = source.fileUse;
    SetType(source.type_);
}

void TTag::SetType(std::uint16_t typeCode)
{
    Value = ConvertTagValue(Value, ToVarType(typeCode));
    type_ = typeCode;
    LastValue = Value;
}

OpcValue TTag::GetValue() const
{
    return ConvertTagValue(Value, ToVarType(type_));
}

void TTag::SetItemId(const QString& itemId)
{
    if (itemId_ == itemId)
        return;
    itemId_ = itemId;
    ++itemIdGeneration;
}

std::uint64_t TTag::ItemIdGeneration()
{
    return itemIdGeneration.load();
}

void TSystemTag::Assign(const TTag& source)
{
    const auto& system = dynamic_cast<const TSystemTag&>(source); // throws std::bad_cast
    TTag::Assign(source);
    ReadOnly = system.IsReadOnly();
}

void TSystemTag::SetValue(const OpcValue& value)
{
    Value = ConvertTagValue(value, ToVarType(Type()));
}

void TSimpleTag::Assign(const TTag& source)
{
    const auto& simple = dynamic_cast<const TSimpleTag&>(source);
    TTag::Assign(source);
    ReadOnly = simple.IsReadOnly();
}

void TSimpleTag::SetValue(const OpcValue& value)
{
    Value = value;
}
