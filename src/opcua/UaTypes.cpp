#include "UaTypes.h"

namespace {

// Ticks between 1601-01-01 and 1970-01-01.
constexpr qint64 UnixEpochTicks = 116444736000000000LL;

template <typename T>
bool SameTarget(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b)
{
    if (!a || !b)
        return a == b;
    return *a == *b;
}

bool SameScalar(const UaScalar& a, const UaScalar& b)
{
    if (a.index() != b.index())
        return false;
    return std::visit(
        [&b](const auto& left) {
            using T = std::decay_t<decltype(left)>;
            const auto& right = std::get<T>(b);
            if constexpr (std::is_same_v<T, std::shared_ptr<const UaDataValue>> ||
                          std::is_same_v<T, std::shared_ptr<const UaVariant>> ||
                          std::is_same_v<T, std::shared_ptr<const UaDiagnosticInfo>>) {
                return SameTarget(left, right);
            } else if constexpr (std::is_same_v<T, double>) {
                // NaN travels unchanged and counts as equal to itself.
                return left == right || (left != left && right != right);
            } else {
                return left == right;
            }
        },
        a);
}

} // namespace

UaDateTime ToUaDateTime(SystemTimePoint instant)
{
    const auto sinceUnix =
        std::chrono::duration_cast<std::chrono::nanoseconds>(instant.time_since_epoch()).count();
    return sinceUnix / 100 + UnixEpochTicks;
}

bool UaNodeId::IsNull() const
{
    if (namespaceIndex != 0)
        return false;
    return std::visit(
        [](const auto& id) {
            using T = std::decay_t<decltype(id)>;
            if constexpr (std::is_same_v<T, quint32>)
                return id == 0;
            else if constexpr (std::is_same_v<T, QUuid>)
                return id.isNull();
            else
                return id.isEmpty();
        },
        identifier);
}

quint32 UaNodeId::NumericInNamespaceZero() const
{
    if (namespaceIndex != 0 || !std::holds_alternative<quint32>(identifier))
        return 0;
    return std::get<quint32>(identifier);
}

size_t qHash(const UaNodeId& id, size_t seed)
{
    const size_t part =
        std::visit([seed](const auto& value) { return qHash(value, seed); }, id.identifier);
    return qHashMulti(seed, id.namespaceIndex, id.identifier.index(), part);
}

bool UaDiagnosticInfo::operator==(const UaDiagnosticInfo& other) const
{
    return symbolicId == other.symbolicId && namespaceUri == other.namespaceUri &&
           localizedText == other.localizedText && locale == other.locale &&
           additionalInfo == other.additionalInfo && innerStatusCode == other.innerStatusCode &&
           SameTarget(innerDiagnosticInfo, other.innerDiagnosticInfo);
}

void UaScalarList::reserve(size_t count)
{
    // Room for more than one: all of them go to the heap from the first.
    if (count > 1)
        many_.reserve(count);
}

void UaScalarList::push_back(UaScalar element)
{
    if (!inPlace_ && many_.capacity() == 0) {
        one_ = std::move(element);
        inPlace_ = true;
        return;
    }
    if (inPlace_) {
        many_.push_back(std::move(one_));
        one_ = UaScalar();
        inPlace_ = false;
    }
    many_.push_back(std::move(element));
}

UaVariant UaVariant::Scalar(UaType type, UaScalar value)
{
    UaVariant variant;
    variant.type = type;
    variant.values.push_back(std::move(value));
    return variant;
}

UaVariant UaVariant::Array(UaType type, std::vector<UaScalar> values)
{
    UaVariant variant;
    variant.type = type;
    variant.isArray = true;
    variant.values = UaScalarList(std::move(values));
    return variant;
}

UaVariant UaVariant::StringArray(const QStringList& texts)
{
    std::vector<UaScalar> values(texts.cbegin(), texts.cend());
    return Array(UaType::String, std::move(values));
}

bool UaVariant::operator==(const UaVariant& other) const
{
    if (type != other.type || isArray != other.isArray || dimensions != other.dimensions ||
        values.size() != other.values.size())
        return false;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!SameScalar(values[i], other.values[i]))
            return false;
    }
    return true;
}
