#pragma once

#include "TemplateDocument.h"
#include "XmlNode.h"

#include <QString>
#include <QUndoCommand>
#include <optional>
#include <vector>

// One change of the XML tree that can be taken back exactly.
struct TNodeEdit {
    enum class Kind { SetAttribute, Insert, Remove, SwapDocument };

    Kind kind = Kind::SetAttribute;
    TXmlNode::Ptr node;         // the element changed, inserted, removed, or the tree swapped in
    TXmlNode* parent = nullptr; // Insert: where to; Remove: recorded when done
    qsizetype index = -1;       // Insert: where among the children; Remove: recorded
    QString name;               // SetAttribute
    std::optional<QString> value;

    static TNodeEdit SetAttribute(TXmlNode::Ptr element, QString name,
                                  std::optional<QString> value);
    static TNodeEdit Insert(TXmlNode* parent, qsizetype index, TXmlNode::Ptr node);
    static TNodeEdit Remove(TXmlNode::Ptr node);
    static TNodeEdit SwapDocument(TXmlNode::Ptr document);

    // Applies the edit and turns it into the edit that takes it back.
    void Apply(TTemplateDocument& document);
};

// A step of the undo history: edits done in order, undone in the reverse
// order. Steps of one drag (the same `gesture`, not 0) merge into one, so
// that undo takes back the whole drag.
class TEditCommand : public QUndoCommand {
public:
    TEditCommand(TTemplateDocument& document, const QString& text, std::vector<TNodeEdit> edits,
                 int gesture = 0);

    void redo() override;
    void undo() override;
    int id() const override { return gesture_ ? MergeId : -1; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    static constexpr int MergeId = 0x7d51;

    void Run();

    TTemplateDocument& document_;
    std::vector<TNodeEdit> edits_; // what redo does, or after it what undo does, reversed
    int gesture_;
    bool done_ = false;
};

// A number for the steps of one drag, different from every earlier one.
int NewGesture();
