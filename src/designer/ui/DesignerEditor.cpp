/*
 * Keeps the one document the views edit, together with its undo stack, its selection, the current
 * band and the grid, and tells the views of each through signals. Replacing the document empties
 * the history and selection first. Each change the document reports first drops selected elements
 * it no longer holds, then passes Changed on, so the views always read a selection of elements
 * still in the document.
 */
#include "DesignerEditor.h"

#include <cmath>

DesignerEditor::DesignerEditor(QObject* parent) : QObject(parent)
{
    SetDocument(std::make_unique<TTemplateDocument>());
}

void DesignerEditor::SetDocument(std::unique_ptr<TTemplateDocument> document)
{
    // Emptied while the old document still exists, as both refer to its elements.
    history_.clear();
    selection_.clear();
    currentBand_ = nullptr;
    document_ = std::move(document);
    connect(document_.get(), &TTemplateDocument::Changed, this, [this] {
        KeepSelectionInDocument();
        emit Changed();
    });
    emit DocumentReplaced();
    emit SelectionChanged();
}

void DesignerEditor::Push(TCommand command)
{
    if (command)
        history_.push(command.release());
}

bool DesignerEditor::Holds(const TXmlNode* node) const
{
    const TXmlNode* up = node;
    // Climbs to the root; an element a change took out ends at a root other than the document's.
    while (up->Parent())
        up = up->Parent();
    return up == &document_->Document();
}

void DesignerEditor::Select(const QList<TXmlNode*>& objects)
{
    // An element a change took away cannot be selected.
    QList<TXmlNode*> held = objects;
    held.removeIf([this](const TXmlNode* node) { return !Holds(node); });
    if (held == selection_)
        return;
    selection_ = held;
    emit SelectionChanged();
}

void DesignerEditor::SetCurrentBand(TXmlNode* band)
{
    if (band == currentBand_)
        return;
    currentBand_ = band;
    emit SelectionChanged();
}

void DesignerEditor::SetGrid(double step, bool on)
{
    gridStep_ = step;
    gridOn_ = on;
    emit Changed();
}

double DesignerEditor::Snapped(double mm) const
{
    if (!gridOn_ || gridStep_ <= 0)
        return mm;
    // Rounds to the nearest step: with a 2.5 mm grid, 6.4 mm gives round(2.56) = 3, so 7.5 mm.
    return std::round(mm / gridStep_) * gridStep_;
}

void DesignerEditor::KeepSelectionInDocument()
{
    const auto gone = [this](const TXmlNode* node) {
        return !Holds(node);
    };
    const qsizetype before = selection_.size();
    selection_.removeIf(gone);
    const bool bandGone = currentBand_ && gone(currentBand_);
    if (bandGone)
        currentBand_ = nullptr;
    if (selection_.size() != before || bandGone)
        emit SelectionChanged();
}
