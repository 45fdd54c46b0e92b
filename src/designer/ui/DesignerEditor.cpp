#include "DesignerEditor.h"

#include <cmath>

DesignerEditor::DesignerEditor(QObject* parent) : QObject(parent)
{
    SetDocument(std::make_unique<TTemplateDocument>());
}

void DesignerEditor::SetDocument(std::unique_ptr<TTemplateDocument> document)
{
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

void DesignerEditor::Select(const QList<TXmlNode*>& objects)
{
    if (objects == selection_)
        return;
    selection_ = objects;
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
    return std::round(mm / gridStep_) * gridStep_;
}

void DesignerEditor::KeepSelectionInDocument()
{
    const TXmlNode* root = &document_->Document();
    const auto gone = [root](const TXmlNode* node) {
        const TXmlNode* up = node;
        while (up->Parent())
            up = up->Parent();
        return up != root;
    };
    const qsizetype before = selection_.size();
    selection_.removeIf(gone);
    const bool bandGone = currentBand_ && gone(currentBand_);
    if (bandGone)
        currentBand_ = nullptr;
    if (selection_.size() != before || bandGone)
        emit SelectionChanged();
}
