#include "EditCommand.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <utility>

TNodeEdit TNodeEdit::SetAttribute(TXmlNode::Ptr element, QString name, std::optional<QString> value)
{
    TNodeEdit edit;
    edit.kind = Kind::SetAttribute;
    edit.node = std::move(element);
    edit.name = std::move(name);
    edit.value = std::move(value);
    return edit;
}

TNodeEdit TNodeEdit::Insert(TXmlNode* parent, qsizetype index, TXmlNode::Ptr node)
{
    TNodeEdit edit;
    edit.kind = Kind::Insert;
    edit.node = std::move(node);
    edit.parent = parent;
    edit.index = index;
    return edit;
}

TNodeEdit TNodeEdit::Remove(TXmlNode::Ptr node)
{
    TNodeEdit edit;
    edit.kind = Kind::Remove;
    edit.node = std::move(node);
    return edit;
}

TNodeEdit TNodeEdit::SwapDocument(TXmlNode::Ptr document)
{
    TNodeEdit edit;
    edit.kind = Kind::SwapDocument;
    edit.node = std::move(document);
    return edit;
}

void TNodeEdit::Apply(TTemplateDocument& document)
{
    switch (kind) {
    case Kind::SetAttribute: {
        // The attribute comes back at its old place, so that undo restores the text exactly.
        const qsizetype oldIndex = node->AttributeIndex(name);
        std::optional<QString> old = node->Attribute(name);
        node->SetAttribute(name, value, index);
        value = std::move(old);
        index = oldIndex;
        break;
    }
    case Kind::Insert:
        parent->InsertChild(index, node);
        kind = Kind::Remove;
        break;
    case Kind::Remove:
        parent = node->Parent();
        index = parent->IndexOf(node.get());
        parent->TakeChild(index);
        kind = Kind::Insert;
        break;
    case Kind::SwapDocument:
        node = document.SwapDocument(node);
        break;
    }
}

TEditCommand::TEditCommand(TTemplateDocument& document, const QString& text,
                           std::vector<TNodeEdit> edits, int gesture)
    : QUndoCommand(text), document_(document), edits_(std::move(edits)), gesture_(gesture)
{}

void TEditCommand::Run()
{
    for (TNodeEdit& edit : edits_)
        edit.Apply(document_);
    std::ranges::reverse(edits_);
    done_ = !done_;
    document_.NotifyChanged();
}

void TEditCommand::redo()
{
    Run();
}

void TEditCommand::undo()
{
    Run();
}

bool TEditCommand::mergeWith(const QUndoCommand* other)
{
    const auto* next = dynamic_cast<const TEditCommand*>(other);
    if (!next || next->gesture_ != gesture_ || !done_ || !next->done_)
        return false;
    // Both done: each holds the values from before its own step. This step
    // keeps its own, from before the drag; the attributes the next one
    // touched first are taken back in its order after ours.
    std::set<std::pair<const TXmlNode*, QString>> ours;
    for (const TNodeEdit& edit : edits_) {
        if (edit.kind != TNodeEdit::Kind::SetAttribute)
            return false;
        ours.insert({edit.node.get(), edit.name});
    }
    for (const TNodeEdit& edit : next->edits_) {
        if (edit.kind != TNodeEdit::Kind::SetAttribute)
            return false;
    }
    // Our undo edits run in the reverse of the order they were done; the
    // next step's come first, as they were done later.
    std::vector<TNodeEdit> merged;
    for (const TNodeEdit& edit : next->edits_) {
        if (!ours.contains({edit.node.get(), edit.name}))
            merged.push_back(edit);
    }
    merged.insert(merged.end(), edits_.begin(), edits_.end());
    edits_ = std::move(merged);
    return true;
}

int NewGesture()
{
    static std::atomic<int> last{0};
    return ++last;
}
