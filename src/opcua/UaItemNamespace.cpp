/*
 * Maps the item server's items onto OPC UA nodes in the item namespace. Each item id is a string
 * node id, and in a hierarchical space the dot-separated prefixes of ids become folder nodes.
 * EnsureTree builds that tree from the item enumeration and keeps it until Invalidate. Browsing
 * through RootReferences, References and Summary uses only the tree, while Read, WriteValue and
 * ResolveItem look items up by id at the item server and use the tree only to tell pure folders
 * apart. Item server failures reach callers as status codes through StatusOfCall.
 */
#include "UaItemNamespace.h"

#include "OpcError.h"
#include "UaItemValues.h"
#include "UaStatusCodes.h"

#include <QStringList>

namespace {

// Sampling is never faster than this, in milliseconds.
constexpr double MinimumSamplingInterval = 20;

const QChar BranchSeparator = u'.';

UaVariant ScalarOf(UaType type, UaScalar value)
{
    return UaVariant::Scalar(type, std::move(value));
}

const QString* StringIdentifier(const UaNodeId& id)
{
    // Null for node ids outside the item namespace or with a non-string identifier; every lookup
    // by node id rejects those first.
    if (id.namespaceIndex != UaItemNamespace::Index)
        return nullptr;
    return std::get_if<QString>(&id.identifier);
}

UaNodeId ItemNodeId(const QString& id)
{
    return UaNodeId::Text(id, UaItemNamespace::Index);
}

UaNodeId ParentNodeId(const QString& parent)
{
    // Top-level nodes hang under the standard Objects folder.
    return parent.isEmpty() ? UaNodeId::Numeric(UaId::ObjectsFolder) : ItemNodeId(parent);
}

// An item keeps a value only: a status or a time stamp written with it would be lost.
bool CarriesMoreThanAValue(const UaDataValue& value)
{
    const auto given = [](const auto& field) {
        // A field given as zero counts as absent, so a client that sends a zero status or zero
        // time stamps can still write.
        return field.has_value() && *field != 0;
    };
    return given(value.status) || given(value.sourceTimestamp) || given(value.sourcePicoseconds) ||
           given(value.serverTimestamp) || given(value.serverPicoseconds);
}

// A failure of the item server as a status: its own code, or an internal error.
template <typename Call> quint32 StatusOfCall(Call&& call)
{
    // Callers test the result as a truth value, so a non-zero status means failure; an item server
    // error keeps its own code through StatusFromOpcResult.
    try {
        call();
        return UaStatus::Good;
    } catch (const OpcError& error) {
        return StatusFromOpcResult(error.Code());
    } catch (const std::exception&) {
        return UaStatus::BadInternalError;
    }
}

} // namespace

UaItemNamespace::UaItemNamespace(TOpcItemServer& items)
    : items_(items), hierarchical_(items.ServerOptions().hierarchicalSpace)
{}

void UaItemNamespace::Invalidate()
{
    tree_.reset();
}

const UaItemNamespace::Tree* UaItemNamespace::EnsureTree()
{
    if (tree_)
        return &*tree_;
    // The option is read again on each rebuild so that ParentOf and LeafName split ids the same
    // way the tree does.
    hierarchical_ = items_.ServerOptions().hierarchicalSpace;
    std::vector<OpcItemEntry> entries;
    try {
        items_.EnumerateItems(entries);
    } catch (const std::exception&) {
        // A failure caches nothing, so the next call tries the enumeration again; browse callers
        // then see no nodes.
        return nullptr;
    }
    Tree tree;
    // Creates the node and every missing branch above it, each attached to its parent.
    auto ensure = [this, &tree](const QString& id) -> TreeNode& {
        std::vector<QString> missing;
        // Walks up from the id until it reaches an existing node or the top: for "a.b.c" in an
        // empty tree, missing holds a.b.c, a.b and a, and the reverse pass makes a a root, a.b its
        // child and a.b.c the child of a.b.
        for (QString node = id; !node.isEmpty() && !tree.nodes.contains(node);
             node = ParentOf(node))
            missing.push_back(node);
        for (auto node = missing.crbegin(); node != missing.crend(); ++node) {
            const QString parent = ParentOf(*node);
            tree.nodes[*node].parent = parent;
            if (parent.isEmpty())
                tree.roots.push_back(*node);
            else
                tree.nodes[parent].children.push_back(*node);
        }
        // An id already in the tree creates nothing and is returned as it is.
        return tree.nodes[id];
    };
    for (const OpcItemEntry& entry : entries) {
        if (entry.itemId.isEmpty())
            continue; // no node can name it
        const auto existing = tree.nodes.constFind(entry.itemId);
        // A branch created earlier for a longer id may later become an item as well, so a node can
        // be both item and folder; only a second item with the same id fails the build.
        if (existing != tree.nodes.cend() && existing->isItem)
            return nullptr; // two items with one id: no tree can show both
        ensure(entry.itemId).isItem = true;
    }
    tree_ = std::move(tree);
    return &*tree_;
}

QString UaItemNamespace::ParentOf(const QString& id) const
{
    // Without a hierarchical space no id has a parent, so every item is a root named by its whole
    // id; with one, "a.b.c" has parent "a.b" and leaf name "c".
    const qsizetype separator = hierarchical_ ? id.lastIndexOf(BranchSeparator) : -1;
    return separator < 0 ? QString() : id.left(separator);
}

QString UaItemNamespace::LeafName(const QString& id) const
{
    const qsizetype separator = hierarchical_ ? id.lastIndexOf(BranchSeparator) : -1;
    return separator < 0 ? id : id.mid(separator + 1);
}

const UaItemNamespace::TreeNode* UaItemNamespace::Branch(const QString& id)
{
    const Tree* tree = EnsureTree();
    if (!tree)
        return nullptr;
    const auto found = tree->nodes.constFind(id);
    // Only nodes with children count as branches, so plain items and unknown ids both give null.
    if (found == tree->nodes.cend() || found->children.empty())
        return nullptr;
    return &found.value();
}

std::vector<UaReference> UaItemNamespace::RootReferences()
{
    std::vector<UaReference> references;
    if (const Tree* tree = EnsureTree()) {
        for (const QString& root : tree->roots)
            references.push_back({UaId::Organizes, true, ItemNodeId(root)});
    }
    return references;
}

std::optional<std::vector<UaReference>> UaItemNamespace::References(const UaNodeId& id)
{
    const QString* itemId = StringIdentifier(id);
    if (!itemId)
        return std::nullopt;
    const Tree* tree = EnsureTree();
    const auto found =
        tree ? tree->nodes.constFind(*itemId) : QHash<QString, TreeNode>::const_iterator();
    // When the tree is missing, the iterator is left default and never compared, because the tree
    // is tested first.
    if (!tree || found == tree->nodes.cend())
        return std::nullopt;
    const TreeNode& node = found.value();
    std::vector<UaReference> references;
    // Each node lists its type definition, an inverse Organizes to its parent folder or the
    // Objects folder, and a forward Organizes to each child in enumeration order.
    references.push_back(
        {UaId::HasTypeDefinition, true,
         UaNodeId::Numeric(node.isItem ? UaId::BaseDataVariableType : UaId::FolderType)});
    references.push_back({UaId::Organizes, false, ParentNodeId(node.parent)});
    for (const QString& child : node.children)
        references.push_back({UaId::Organizes, true, ItemNodeId(child)});
    return references;
}

std::optional<UaNodeSummary> UaItemNamespace::Summary(const UaNodeId& id)
{
    const QString* itemId = StringIdentifier(id);
    if (!itemId)
        return std::nullopt;
    const Tree* tree = EnsureTree();
    const auto found =
        tree ? tree->nodes.constFind(*itemId) : QHash<QString, TreeNode>::const_iterator();
    if (!tree || found == tree->nodes.cend())
        return std::nullopt;
    const QString name = LeafName(*itemId);
    const bool isItem = found->isItem;
    // Items are variables and pure branches are folder objects; the browse name and the display
    // name are both the leaf name.
    return UaNodeSummary{isItem ? UaNodeClass::Variable : UaNodeClass::Object,
                         {Index, name},
                         {QString(), name},
                         UaNodeId::Numeric(isItem ? UaId::BaseDataVariableType : UaId::FolderType)};
}

UaDataValue UaItemNamespace::Read(const UaNodeId& id, quint32 attributeId)
{
    const QString* itemId = StringIdentifier(id);
    if (!itemId)
        return AttributeFailure(UaStatus::BadNodeIdUnknown);
    const TreeNode* branch = Branch(*itemId);
    // Items, even those with children, and ids absent from the tree go to the item server, so
    // reads still work when the tree cannot be built.
    if (branch && !branch->isItem)
        return ReadBranch(*itemId, attributeId);
    return ReadItem(*itemId, attributeId);
}

UaDataValue UaItemNamespace::ReadBranch(const QString& id, quint32 attributeId)
{
    const QString name = LeafName(id);
    const UaNodeSummary summary{UaNodeClass::Object, {Index, name}, {QString(), name}, {}};
    if (auto common = ReadCommonAttribute(ItemNodeId(id), summary, {}, attributeId))
        return *common;
    // A branch reports an event notifier of zero.
    if (static_cast<UaAttribute>(attributeId) == UaAttribute::EventNotifier)
        return AttributeValue(ScalarOf(UaType::Byte, quint64(0)));
    return AttributeFailure(UaStatus::BadAttributeIdInvalid);
}

UaDataValue UaItemNamespace::ReadItem(const QString& id, quint32 attributeId)
{
    OpcItemProperties properties;
    OpcItemHandle handle = 0;
    // The lookup comes first, so an unknown id gets the item server's status before the attribute
    // id is checked.
    if (const quint32 status = StatusOfCall([&] { handle = items_.LookupItem(id, properties); }))
        return AttributeFailure(status);
    if (!AttributeApplies(UaNodeClass::Variable, attributeId))
        return AttributeFailure(UaStatus::BadAttributeIdInvalid);

    // The attributes every node has are built only when asked for: a read of
    // values is the hot path.
    if (attributeId <= quint32(UaAttribute::UserWriteMask)) {
        const QString name = LeafName(id);
        const UaNodeSummary summary{UaNodeClass::Variable, {Index, name}, {QString(), name}, {}};
        if (auto common = ReadCommonAttribute(ItemNodeId(id), summary,
                                              {QString(), properties.description}, attributeId))
            return *common;
    }

    // Only the readable and writable bits pass into the access levels, for the plain and the
    // extended attribute alike.
    const quint64 accessLevel = properties.accessRights & (OpcAccessReadable | OpcAccessWritable);
    switch (static_cast<UaAttribute>(attributeId)) {
    case UaAttribute::Value:
    case UaAttribute::DataType: {
        quint16 quality = 0;
        OpcValue value;
        if (const quint32 status =
                StatusOfCall([&] { value = items_.GetItemValue(handle, quality); }))
            return AttributeFailure(status);
        // The data type is taken from the current value's type, so it needs the same value read
        // that the Value attribute does.
        if (static_cast<UaAttribute>(attributeId) == UaAttribute::DataType)
            return AttributeValue(
                ScalarOf(UaType::NodeId, UaNodeId::Numeric(DataTypeOf(value.Type()))));
        UaDataValue result = AttributeValue(ToUaVariant(value));
        // A quality that maps to a non-zero status is reported together with the value.
        if (const quint32 status = StatusFromQuality(quality))
            result.status = status;
        return result;
    }
    case UaAttribute::ValueRank:
        // A value rank of -1 means a scalar, and the empty array dimensions match it.
        return AttributeValue(ScalarOf(UaType::Int32, qint64(-1)));
    case UaAttribute::ArrayDimensions:
        return AttributeValue(UaVariant::Array(UaType::UInt32, {}));
    case UaAttribute::AccessLevel:
    case UaAttribute::UserAccessLevel:
        return AttributeValue(ScalarOf(UaType::Byte, accessLevel));
    case UaAttribute::AccessLevelEx:
        return AttributeValue(ScalarOf(UaType::UInt32, accessLevel));
    case UaAttribute::MinimumSamplingInterval:
        return AttributeValue(ScalarOf(UaType::Double, MinimumSamplingInterval));
    case UaAttribute::Historizing:
        return AttributeValue(ScalarOf(UaType::Boolean, false));
    default:
        return AttributeFailure(UaStatus::BadAttributeIdInvalid);
    }
}

quint32 UaItemNamespace::WriteValue(const UaNodeId& id, const UaDataValue& value,
                                    const OpcWriter& writer)
{
    const QString* itemId = StringIdentifier(id);
    if (!itemId)
        return UaStatus::BadNodeIdUnknown;
    const TreeNode* branch = Branch(*itemId);
    // A pure branch has no value to write.
    if (branch && !branch->isItem)
        return UaStatus::BadAttributeIdInvalid;

    OpcItemProperties properties;
    OpcItemHandle handle = 0;
    if (const quint32 status =
            StatusOfCall([&] { handle = items_.LookupItem(*itemId, properties); }))
        return status;
    // The checks an item server relies on, in this order: the right to
    // write, a value at all, a value of the item's type.
    if (!(properties.accessRights & OpcAccessWritable))
        return UaStatus::BadNotWritable;
    if (CarriesMoreThanAValue(value))
        return UaStatus::BadWriteNotSupported;
    const std::optional<OpcValue> written = FromUaVariant(value.value);
    if (!written)
        return UaStatus::BadTypeMismatch;
    // A value that converts but is empty is refused with the item server's type error.
    if (written->IsEmpty())
        return StatusFromOpcResult(OpcResult::BadType);
    OpcValue current;
    quint16 quality = 0;
    if (const quint32 status =
            StatusOfCall([&] { current = items_.GetItemValue(handle, quality); }))
        return status;
    OpcValue converted = *written;
    const OpcVarType itemType = current.Type();
    // When the current value has no type, the value is taken as written; otherwise it is first
    // converted to that type, and a failed conversion returns the item server's status.
    if (itemType != OpcVarType::Empty && itemType != OpcVarType::Null) {
        if (const quint32 status =
                StatusOfCall([&] { converted = ConvertOpcValue(*written, itemType); }))
            return status;
    }
    try {
        items_.WriteItemValueFor(handle, converted, writer);
    } catch (const OpcError& error) {
        // A refusal is the user's; any other failure is the value's.
        return StatusFromOpcResult(error.Code() == OpcResult::AccessDenied ? error.Code()
                                                                           : OpcResult::BadType);
    } catch (const std::exception&) {
        return UaStatus::BadInternalError;
    }
    return UaStatus::Good;
}

quint32 UaItemNamespace::ResolveItem(const UaNodeId& id, OpcItemHandle& handle)
{
    const QString* itemId = StringIdentifier(id);
    if (!itemId)
        return UaStatus::BadNodeIdUnknown;
    const TreeNode* branch = Branch(*itemId);
    // Only items resolve to a handle, and handle is set only when the lookup succeeds.
    if (branch && !branch->isItem)
        return UaStatus::BadNotSupported;
    OpcItemProperties properties;
    return StatusOfCall([&] { handle = items_.LookupItem(*itemId, properties); });
}
