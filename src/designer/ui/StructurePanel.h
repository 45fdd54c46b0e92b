#pragma once

#include "DesignerEditor.h"

#include <QTimer>
#include <QTreeWidget>
#include <vector>

// The template's pages, bands and objects as a tree, nested as they print.
// Selecting there selects on the canvas (a band becomes the current band)
// and the canvas's selection is shown there.
class StructurePanel : public QTreeWidget {
    Q_OBJECT

public:
    explicit StructurePanel(DesignerEditor& editor, QWidget* parent = nullptr);

    // The item showing an element; null: none.
    QTreeWidgetItem* ItemOf(const TXmlNode* element) const;
    static TXmlNode* ElementOf(const QTreeWidgetItem* item);

signals:
    // An element picked in the tree, for the canvas to bring into view.
    void Picked(TXmlNode* element);

private:
    // Made anew at once when elements came or went; else only the labels
    // change, once the edits pause, as a drag changes none of them.
    void Refresh();
    void RefreshLabels();
    void ShowSelection();
    void TakeSelection();

    DesignerEditor& editor_;
    // The elements shown, in the tree's order, each after its owner.
    std::vector<const TXmlNode*> shown_;
    QTimer labelsDue_;
};
