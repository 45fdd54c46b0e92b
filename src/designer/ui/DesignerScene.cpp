/*
 * Mirrors the editor's document as graphics items, laying the pages one below another with a 10 mm
 * gap and each page's bands where PlacedBands puts them. Sync reuses items kept by element
 * pointer, creates missing ones and deletes those whose element was not seen in the pass; a
 * replaced document drops every item first, as their pointers refer to the old one. Sync also
 * rebuilds the band rectangles and the object order the hit tests walk, then ShowSelection marks
 * the selected objects and the current band.
 */
#include "DesignerScene.h"

#include "TemplateSchema.h"

#include <QSet>

namespace {

// Between sheets of a template of several pages.
constexpr double SheetGap = 10;

// Items of elements that left the document go with them.
template <typename Item>
void RemoveUnseen(QHash<const TXmlNode*, Item*>& items, const QSet<const TXmlNode*>& seen)
{
    // Erasing through the iterator keeps the loop valid while removing; deleting an item also
    // takes it out of the scene.
    for (auto at = items.begin(); at != items.end();) {
        if (seen.contains(at.key())) {
            ++at;
        } else {
            delete at.value();
            at = items.erase(at);
        }
    }
}

} // namespace

DesignerScene::DesignerScene(DesignerEditor& editor, QObject* parent)
    : QGraphicsScene(parent), editor_(editor)
{
    setBackgroundBrush(QColor(0xd8, 0xdb, 0xe0));
    // Each change reruns the whole layout, as a band's new height moves every band below it.
    connect(&editor_, &DesignerEditor::Changed, this, &DesignerScene::Sync);
    connect(&editor_, &DesignerEditor::DocumentReplaced, this, [this] {
        // Items refer to the elements of the old document: none can stay.
        clear();
        pages_.clear();
        bandItems_.clear();
        objectItems_.clear();
        Sync();
    });
    connect(&editor_, &DesignerEditor::SelectionChanged, this, &DesignerScene::ShowSelection);
    Sync();
}

void DesignerScene::Sync()
{
    QSet<const TXmlNode*> seen;
    // Rebuilt on each pass; only the item maps carry over.
    bands_.clear();
    objectOrder_.clear();
    double top = 0;
    size_t pageIndex = 0;
    for (const TXmlNode* page : editor_.Document().Pages()) {
        const TPageGeometry geometry = PageGeometry(*page);
        // Page items are kept by position: a page beyond the last item gets a new one, and items
        // beyond the last page are deleted below.
        if (pageIndex == pages_.size()) {
            pages_.push_back(new PageItem(geometry));
            addItem(pages_.back());
        }
        pages_[pageIndex]->SetPage(geometry);
        pages_[pageIndex]->setPos(0, top);
        ++pageIndex;
        // Bands start at the page's inner corner, and placed.top runs down from there.
        const QPointF bandsAt(geometry.margins.left(), top + geometry.margins.top());
        for (const TPlacedBand& placed : PlacedBands(*page)) {
            const QRectF rect(bandsAt + QPointF(0, placed.top),
                              QSizeF(geometry.BandWidth(), placed.height));
            // operator[] adds a null entry for a band not seen before, filled in just below.
            BandItem*& item = bandItems_[placed.band];
            if (!item) {
                item = new BandItem(*placed.band);
                addItem(item);
            }
            item->Place(rect, placed.depth);
            seen.insert(placed.band);
            bands_.push_back({placed.band, rect});
            for (TXmlNode* object : placed.band->ChildElements()) {
                if (!IsObjectElement(*object))
                    continue;
                ObjectItem*& objectItem = objectItems_[object];
                if (!objectItem) {
                    objectItem = new ObjectItem(*object);
                    addItem(objectItem);
                }
                // The band's top left corner is the origin the object's box is measured from.
                objectItem->Refresh(rect.topLeft());
                objectOrder_.push_back(objectItem);
                seen.insert(object);
            }
        }
        // The next sheet starts below this one: after a 297 mm sheet at 0, the second starts at
        // 307 mm.
        top += geometry.size.height() + SheetGap;
    }
    while (pages_.size() > pageIndex) {
        delete pages_.back();
        pages_.pop_back();
    }
    // seen holds only this pass's bands and objects, so items of any others are deleted.
    RemoveUnseen(bandItems_, seen);
    RemoveUnseen(objectItems_, seen);
    ShowSelection();
}

void DesignerScene::ShowSelection()
{
    const QList<TXmlNode*>& selection = editor_.Selection();
    for (auto at = objectItems_.begin(); at != objectItems_.end(); ++at)
        at.value()->SetSelected(selection.contains(at.key()));
    for (auto at = bandItems_.begin(); at != bandItems_.end(); ++at)
        at.value()->SetCurrent(at.key() == editor_.CurrentBand());
}

TXmlNode* DesignerScene::ObjectAt(QPointF point) const
{
    // Walked backwards so that the last drawn, the topmost, is hit first.
    for (auto item = objectOrder_.rbegin(); item != objectOrder_.rend(); ++item) {
        // A line is hit near it, as its box may have no height.
        if ((*item)->SceneRect().adjusted(-0.8, -0.8, 0.8, 0.8).contains(point))
            return const_cast<TXmlNode*>(&(*item)->Object());
    }
    return nullptr;
}

TXmlNode* DesignerScene::BandAt(QPointF point) const
{
    for (const TBand& band : bands_) {
        if (band.rect.contains(point))
            return band.band;
    }
    return nullptr;
}

TXmlNode* DesignerScene::BandEdgeAt(QPointF point, double edge) const
{
    for (const TBand& band : bands_) {
        // Within the band's width and within `edge` mm above or below its bottom.
        if (point.x() >= band.rect.left() && point.x() <= band.rect.right() &&
            std::abs(point.y() - band.rect.bottom()) <= edge)
            return band.band;
    }
    return nullptr;
}

QPointF DesignerScene::BandOrigin(const TXmlNode& band) const
{
    for (const TBand& placed : bands_) {
        if (placed.band == &band)
            return placed.rect.topLeft();
    }
    // A band not placed in the last Sync gives the scene's origin.
    return {};
}

QList<TXmlNode*> DesignerScene::ObjectsIn(const QRectF& rect) const
{
    QList<TXmlNode*> objects;
    for (const ObjectItem* item : objectOrder_) {
        // Only objects wholly inside count, not ones the rectangle merely crosses.
        if (rect.contains(item->SceneRect()))
            objects << const_cast<TXmlNode*>(&item->Object());
    }
    return objects;
}

QList<QRectF> DesignerScene::Sheets() const
{
    QList<QRectF> sheets;
    for (const PageItem* page : pages_)
        sheets << page->boundingRect().adjusted(1, 1, -1, -1).translated(page->pos());
    return sheets;
}

QRectF DesignerScene::ObjectBox(const TXmlNode& object) const
{
    const ObjectItem* item = objectItems_.value(&object);
    return item ? item->SceneRect() : QRectF();
}
