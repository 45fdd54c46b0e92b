#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// One node of an XML document as it was written: elements keep their
// attributes in order, and comments, processing instructions, CDATA and the
// blanks between elements stay where they were, so that a document saved
// back reads like the one opened.
class TXmlNode {
public:
    enum class Kind { Document, Element, Text, CData, Comment, ProcessingInstruction, Dtd };
    using TAttribute = QPair<QString, QString>;
    using Ptr = std::shared_ptr<TXmlNode>;

    static Ptr Make(Kind kind, QString name = {}, QString value = {});
    static Ptr Element(const QString& name) { return Make(Kind::Element, name); }

    Kind NodeKind() const { return kind_; }
    bool IsElement() const { return kind_ == Kind::Element; }
    bool IsElement(QStringView name) const { return kind_ == Kind::Element && name_ == name; }
    // Text or CDATA of nothing but blanks.
    bool IsBlank() const;

    // The element's or instruction's name.
    const QString& Name() const { return name_; }
    // The text of a text, CDATA, comment, instruction's data or DTD.
    const QString& Value() const { return value_; }
    void SetValue(const QString& value) { value_ = value; }

    const QList<TAttribute>& Attributes() const { return attributes_; }
    std::optional<QString> Attribute(QStringView name) const;
    qsizetype AttributeIndex(QStringView name) const; // -1: none
    // Sets or (with nothing) removes an attribute; a new one goes to `index`
    // (clamped), an existing one keeps its place.
    void SetAttribute(const QString& name, const std::optional<QString>& value,
                      qsizetype index = -1);

    TXmlNode* Parent() const { return parent_; }
    const std::vector<Ptr>& Children() const { return children_; }
    qsizetype IndexOf(const TXmlNode* child) const; // -1: not a child
    void InsertChild(qsizetype index, Ptr child);
    void AppendChild(Ptr child)
    {
        InsertChild(static_cast<qsizetype>(children_.size()), std::move(child));
    }
    Ptr TakeChild(qsizetype index);
    Ptr ChildPtr(const TXmlNode* child) const;

    // The child elements, optionally only those of one name.
    std::vector<TXmlNode*> ChildElements(QStringView name = {}) const;
    // The text and CDATA children joined: an element's text contents.
    QString Text() const;

    Ptr Clone() const;
    friend bool Equivalent(const TXmlNode& a, const TXmlNode& b);

private:
    TXmlNode(Kind kind, QString name, QString value);

    Kind kind_;
    QString name_;
    QString value_;
    QList<TAttribute> attributes_;
    std::vector<Ptr> children_;
    TXmlNode* parent_ = nullptr;
};

// Same kind, name, attributes in any order, and equivalent children, leaving out blank texts.
bool Equivalent(const TXmlNode& a, const TXmlNode& b);
