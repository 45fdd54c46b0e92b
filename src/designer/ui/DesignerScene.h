#pragma once

#include "DesignerEditor.h"
#include "DesignerItems.h"

#include <QGraphicsScene>
#include <QHash>
#include <vector>

// The document on the canvas, in millimetres: the pages one below another,
// each with its bands as they print and their objects. It follows every
// change of the document, keeping the items of elements that stay.
class DesignerScene : public QGraphicsScene {
    Q_OBJECT

public:
    explicit DesignerScene(DesignerEditor& editor, QObject* parent = nullptr);

    // The topmost object, band or band's lower edge at a point of the scene;
    // `edge` is how near the edge must be, in mm.
    TXmlNode* ObjectAt(QPointF point) const;
    TXmlNode* BandAt(QPointF point) const;
    TXmlNode* BandEdgeAt(QPointF point, double edge) const;
    // Where the band's objects are measured from on the scene.
    QPointF BandOrigin(const TXmlNode& band) const;
    // Objects whose box lies in the rectangle.
    QList<TXmlNode*> ObjectsIn(const QRectF& rect) const;
    // The sheets, the first one's first.
    QList<QRectF> Sheets() const;
    // The box of an object on the scene.
    QRectF ObjectBox(const TXmlNode& object) const;

private:
    struct TBand {
        TXmlNode* band;
        QRectF rect;
    };

    void Sync();
    void ShowSelection();

    DesignerEditor& editor_;
    std::vector<PageItem*> pages_;
    QHash<const TXmlNode*, BandItem*> bandItems_;
    QHash<const TXmlNode*, ObjectItem*> objectItems_;
    std::vector<TBand> bands_;             // in the order they are shown
    std::vector<ObjectItem*> objectOrder_; // in the order they are drawn
};
