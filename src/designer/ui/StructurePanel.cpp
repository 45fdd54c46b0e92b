/*
 * Mirrors the document's pages, groups, bands and objects in a tree and keeps the tree's selection
 * and the editor's selection in step. Refresh walks the document into shown_, a pre-order list,
 * and rebuilds the items only when that list changes. When only attributes change, a 250 ms timer
 * restarts so RefreshLabels redraws the labels once the edits pause. Each item stores its element
 * pointer as a void* under Qt::UserRole. QSignalBlocker stops ShowSelection and Refresh from
 * feeding back into TakeSelection.
 */
#include "StructurePanel.h"

#include "TemplateSchema.h"

#include <QHash>
#include <QSignalBlocker>

namespace {

bool IsShown(const TXmlNode& node)
{
    return node.IsElement(u"Page") || node.IsElement(u"Group") || IsBandElement(node) ||
           IsObjectElement(node);
}

// What tells the element from its siblings: a band's data, a group's field, a text's contents.
QString Label(const TXmlNode& element)
{
    QString detail;
    // The first of these attributes that is present wins; for a Text, its contents replace it.
    for (const char* name : {"DataSet", "Source", "Field", "Title"}) {
        if (const std::optional<QString> value = element.Attribute(QString::fromLatin1(name))) {
            detail = *value;
            break;
        }
    }
    if (element.IsElement(u"Text"))
        detail = element.Text().simplified();
    constexpr qsizetype Longest = 40;
    // Longer details are cut to 40 characters including the ellipsis. For example, 50 characters
    // become 39 characters plus "…".
    if (detail.size() > Longest)
        detail = detail.left(Longest - 1) + u'…';
    return detail.isEmpty() ? element.Name() : element.Name() + QStringLiteral(": ") + detail;
}

void Collect(const TXmlNode& owner, std::vector<const TXmlNode*>& elements)
{
    // The walk is depth-first and pre-order, so each element comes after its owner. It recurses
    // even through hidden elements so that their shown descendants are still listed.
    for (const TXmlNode* child : owner.ChildElements()) {
        if (IsShown(*child))
            elements.push_back(child);
        Collect(*child, elements);
    }
}

} // namespace

StructurePanel::StructurePanel(DesignerEditor& editor, QWidget* parent)
    : QTreeWidget(parent), editor_(editor)
{
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    labelsDue_.setSingleShot(true);
    labelsDue_.setInterval(250);
    connect(&labelsDue_, &QTimer::timeout, this, &StructurePanel::RefreshLabels);
    connect(&editor_, &DesignerEditor::DocumentReplaced, this, &StructurePanel::Refresh);
    connect(&editor_, &DesignerEditor::Changed, this, &StructurePanel::Refresh);
    connect(&editor_, &DesignerEditor::SelectionChanged, this, &StructurePanel::ShowSelection);
    connect(this, &QTreeWidget::itemSelectionChanged, this, &StructurePanel::TakeSelection);
    Refresh();
}

TXmlNode* StructurePanel::ElementOf(const QTreeWidgetItem* item)
{
    return item ? static_cast<TXmlNode*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

QTreeWidgetItem* StructurePanel::ItemOf(const TXmlNode* element) const
{
    for (QTreeWidgetItemIterator it(const_cast<StructurePanel*>(this)); *it; ++it) {
        if (ElementOf(*it) == element)
            return *it;
    }
    return nullptr;
}

void StructurePanel::Refresh()
{
    std::vector<const TXmlNode*> elements;
    Collect(editor_.Document().Document(), elements);
    // Comparing pointers detects added, removed or moved elements. If the list is the same, only
    // the labels can have changed, and the timer is restarted to wait for a pause in the edits.
    if (elements == shown_) {
        labelsDue_.start();
        return;
    }
    const QSignalBlocker quiet(this);
    labelsDue_.stop();
    clear();
    shown_ = elements;
    QHash<const TXmlNode*, QTreeWidgetItem*> items;
    for (const TXmlNode* element : elements) {
        // An element whose parent has no item becomes a top-level item.
        QTreeWidgetItem* owner = items.value(element->Parent());
        auto* item = owner ? new QTreeWidgetItem(owner) : new QTreeWidgetItem(this);
        items.insert(element, item);
        item->setText(0, Label(*element));
        item->setData(0, Qt::UserRole,
                      QVariant::fromValue(const_cast<void*>(static_cast<const void*>(element))));
    }
    expandAll();
    ShowSelection();
}

void StructurePanel::RefreshLabels()
{
    // The iterator walks the items in pre-order, the same order Refresh created them from shown_,
    // so the two advance in step.
    QTreeWidgetItemIterator it(this);
    for (const TXmlNode* element : shown_) {
        (*it)->setText(0, Label(*element));
        ++it;
    }
}

void StructurePanel::ShowSelection()
{
    const QSignalBlocker quiet(this);
    QList<TXmlNode*> shown = editor_.Selection();
    // With nothing selected, the current band is highlighted, matching what the properties panel
    // edits.
    if (shown.isEmpty() && editor_.CurrentBand())
        shown << editor_.CurrentBand();
    QTreeWidgetItem* first = nullptr;
    for (QTreeWidgetItemIterator it(this); *it; ++it) {
        const bool selected = shown.contains(ElementOf(*it));
        (*it)->setSelected(selected);
        if (selected && !first)
            first = *it;
    }
    if (first)
        scrollToItem(first);
}

void StructurePanel::TakeSelection()
{
    QList<TXmlNode*> objects;
    TXmlNode* band = nullptr;
    for (const QTreeWidgetItem* item : selectedItems()) {
        TXmlNode* element = ElementOf(item);
        // Objects are collected in full, but only the first selected band is kept. Pages and
        // groups are ignored.
        if (IsObjectElement(*element))
            objects << element;
        else if (IsBandElement(*element) && !band)
            band = element;
    }
    // If any object is selected, the first object's parent becomes the current band instead of a
    // selected band.
    if (!objects.isEmpty())
        band = objects.front()->Parent();
    editor_.SetCurrentBand(band);
    editor_.Select(objects);
    if (TXmlNode* picked = ElementOf(currentItem()))
        emit Picked(picked);
}
