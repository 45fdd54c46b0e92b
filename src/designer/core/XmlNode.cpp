/*
 * Implements the tree node. Each node owns its children through shared pointers and keeps a raw
 * back pointer to its parent, which InsertChild sets and TakeChild clears. Attributes live in an
 * ordered list that is searched by name one entry at a time. Clone makes a deep copy with no
 * parent, and Equivalent compares two trees while ignoring attribute order and blank text.
 */
#include "XmlNode.h"

#include <algorithm>

TXmlNode::TXmlNode(Kind kind, QString name, QString value)
    : kind_(kind), name_(std::move(name)), value_(std::move(value))
{}

TXmlNode::Ptr TXmlNode::Make(Kind kind, QString name, QString value)
{
    return Ptr(new TXmlNode(kind, std::move(name), std::move(value)));
}

bool TXmlNode::IsBlank() const
{
    return (kind_ == Kind::Text || kind_ == Kind::CData) && value_.trimmed().isEmpty();
}

std::optional<QString> TXmlNode::Attribute(QStringView name) const
{
    const qsizetype index = AttributeIndex(name);
    if (index < 0)
        return std::nullopt;
    return attributes_[index].second;
}

qsizetype TXmlNode::AttributeIndex(QStringView name) const
{
    for (qsizetype i = 0; i < attributes_.size(); ++i) {
        if (attributes_[i].first == name)
            return i;
    }
    return -1;
}

void TXmlNode::SetAttribute(const QString& name, const std::optional<QString>& value,
                            qsizetype index)
{
    // A new attribute goes where `index` says. With attributes [A, B], adding C at index 1 gives
    // [A, C, B], while an index of -1 or 9 appends and gives [A, B, C]. Removing a name that is
    // absent does nothing.
    const qsizetype existing = AttributeIndex(name);
    if (!value) {
        if (existing >= 0)
            attributes_.removeAt(existing);
    } else if (existing >= 0) {
        attributes_[existing].second = *value;
    } else {
        const qsizetype at = index < 0 ? attributes_.size() : std::min(index, attributes_.size());
        attributes_.insert(at, {name, *value});
    }
}

qsizetype TXmlNode::IndexOf(const TXmlNode* child) const
{
    // From the end: an undo takes out what was put in last first.
    for (auto at = children_.size(); at-- > 0;) {
        if (children_[at].get() == child)
            return static_cast<qsizetype>(at);
    }
    return -1;
}

// The index must lie between 0 and the number of children. The child's parent pointer is set to
// this node before ownership moves into the list.
void TXmlNode::InsertChild(qsizetype index, Ptr child)
{
    child->parent_ = this;
    children_.insert(children_.begin() + index, std::move(child));
}

// The index must be valid. The caller gets the owning pointer this node held, and the child no
// longer has a parent.
TXmlNode::Ptr TXmlNode::TakeChild(qsizetype index)
{
    Ptr child = std::move(children_[static_cast<size_t>(index)]);
    children_.erase(children_.begin() + index);
    child->parent_ = nullptr;
    return child;
}

// Returns a pointer that shares ownership with this node's list, or null when `child` is not a
// direct child.
TXmlNode::Ptr TXmlNode::ChildPtr(const TXmlNode* child) const
{
    const qsizetype index = IndexOf(child);
    return index < 0 ? nullptr : children_[static_cast<size_t>(index)];
}

std::vector<TXmlNode*> TXmlNode::ChildElements(QStringView name) const
{
    std::vector<TXmlNode*> elements;
    for (const Ptr& child : children_) {
        // An empty name means every child element.
        if (child->IsElement() && (name.isEmpty() || child->name_ == name))
            elements.push_back(child.get());
    }
    return elements;
}

// Only direct text and CDATA children count. For <a>x<b>y</b>z</a> it gives "xz", and any comments
// in between are skipped.
QString TXmlNode::Text() const
{
    QString text;
    for (const Ptr& child : children_) {
        if (child->kind_ == Kind::Text || child->kind_ == Kind::CData)
            text += child->value_;
    }
    return text;
}

// AppendChild parents each cloned child to the copy, while the copy itself has no parent.
TXmlNode::Ptr TXmlNode::Clone() const
{
    Ptr copy = Make(kind_, name_, value_);
    copy->attributes_ = attributes_;
    for (const Ptr& child : children_)
        copy->AppendChild(child->Clone());
    return copy;
}

bool Equivalent(const TXmlNode& a, const TXmlNode& b)
{
    if (a.kind_ != b.kind_ || a.name_ != b.name_ || a.value_ != b.value_)
        return false;
    // Sorting copies of the lists lets attributes in any order match, so x=1 y=2 equals y=2 x=1.
    // Pairs sort by name and then by value.
    auto sorted = [](QList<TXmlNode::TAttribute> attributes) {
        std::ranges::sort(attributes);
        return attributes;
    };
    if (sorted(a.attributes_) != sorted(b.attributes_))
        return false;
    // Blank texts are dropped from both sides before the pairwise recursive comparison, so
    // indentation does not matter. Comments and non-blank text still count and must match in
    // number and order.
    auto meaningful = [](const TXmlNode& node) {
        std::vector<const TXmlNode*> children;
        for (const TXmlNode::Ptr& child : node.children_) {
            if (!child->IsBlank())
                children.push_back(child.get());
        }
        return children;
    };
    const std::vector<const TXmlNode*> left = meaningful(a);
    const std::vector<const TXmlNode*> right = meaningful(b);
    return std::ranges::equal(
        left, right, [](const TXmlNode* x, const TXmlNode* y) { return Equivalent(*x, *y); });
}
