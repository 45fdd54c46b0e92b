#pragma once

#include "TOpcItemServer.h"
#include "UaNode.h"

#include <QHash>
#include <optional>

// Namespace 1: one variable per item of the item server (ns=1;s=<item id>)
// and, in a hierarchical space, one folder per "."-separated branch. Values
// and properties come from the item server at every request; the browse tree
// is built from EnumerateItems on first need and kept until Invalidate.
class UaItemNamespace {
public:
    static constexpr quint16 Index = 1;

    explicit UaItemNamespace(TOpcItemServer& items);

    void Invalidate();

    // The references of a node of this namespace; nothing for an unknown node.
    std::optional<std::vector<UaReference>> References(const UaNodeId& id);
    // The top branches and items, organized by the Objects folder.
    std::vector<UaReference> RootReferences();
    std::optional<UaNodeSummary> Summary(const UaNodeId& id);

    UaDataValue Read(const UaNodeId& id, quint32 attributeId);
    quint32 WriteValue(const UaNodeId& id, const UaDataValue& value, const OpcWriter& writer);
    // The item behind a node whose Value is to be monitored: Good with its
    // handle, BadNotSupported for a branch, or why there is none.
    quint32 ResolveItem(const UaNodeId& id, OpcItemHandle& handle);

private:
    struct TreeNode {
        QString parent; // empty: the Objects folder
        bool isItem = false;
        std::vector<QString> children;
    };
    struct Tree {
        QHash<QString, TreeNode> nodes;
        std::vector<QString> roots;
    };

    // The tree, built when missing; nullptr when it cannot be built.
    const Tree* EnsureTree();
    QString ParentOf(const QString& id) const;
    QString LeafName(const QString& id) const;
    const TreeNode* Branch(const QString& id);
    UaDataValue ReadBranch(const QString& id, quint32 attributeId);
    UaDataValue ReadItem(const QString& id, quint32 attributeId);

    TOpcItemServer& items_;
    std::optional<Tree> tree_;
    bool hierarchical_;
};
