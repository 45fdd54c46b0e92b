#pragma once

#include "TemplateDocument.h"
#include "TemplateEdits.h"

#include <QList>
#include <QObject>
#include <QUndoStack>
#include <memory>

// What the designer's views share: the document being edited, its undo
// history, the selection and the grid. The views change the document only
// through Push, so that every change can be undone.
class DesignerEditor : public QObject {
    Q_OBJECT

public:
    explicit DesignerEditor(QObject* parent = nullptr);

    TTemplateDocument& Document() const { return *document_; }
    // A new document: the history and the selection start afresh.
    void SetDocument(std::unique_ptr<TTemplateDocument> document);

    QUndoStack& History() { return history_; }
    // Null: nothing to do.
    void Push(TCommand command);

    // Whether the element is part of the document now.
    bool Holds(const TXmlNode* node) const;

    const QList<TXmlNode*>& Selection() const { return selection_; }
    void Select(const QList<TXmlNode*>& objects);

    // The band last clicked, which band commands act on; null: none.
    TXmlNode* CurrentBand() const { return currentBand_; }
    void SetCurrentBand(TXmlNode* band);

    // The grid objects snap to, in mm; off: they go where the pointer puts them.
    double GridStep() const { return gridStep_; }
    bool GridOn() const { return gridOn_; }
    void SetGrid(double step, bool on);
    double Snapped(double mm) const;

signals:
    void DocumentReplaced();
    void Changed();
    void SelectionChanged();

private:
    // Elements no longer in the document leave the selection and the current band.
    void KeepSelectionInDocument();

    std::unique_ptr<TTemplateDocument> document_;
    QUndoStack history_;
    QList<TXmlNode*> selection_;
    TXmlNode* currentBand_ = nullptr;
    double gridStep_ = 1;
    bool gridOn_ = true;
};
