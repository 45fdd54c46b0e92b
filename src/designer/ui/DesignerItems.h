#pragma once

#include "TemplateGeometry.h"
#include "XmlNode.h"

#include <QGraphicsItem>

// What the canvas shows, in millimetres: the sheet, the bands where they
// print, and the objects of each band. Items only draw; the view handles the
// pointer and changes the document through the editor.

class PageItem : public QGraphicsItem {
public:
    explicit PageItem(const TPageGeometry& page);

    void SetPage(const TPageGeometry& page);
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    TPageGeometry page_;
};

class BandItem : public QGraphicsItem {
public:
    explicit BandItem(const TXmlNode& band);

    // rect: where the band is on the sheet; depth: how deep it nests in data bands.
    void Place(const QRectF& rect, int depth);
    void SetCurrent(bool current);
    const TXmlNode& Band() const { return band_; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    const TXmlNode& band_;
    QRectF rect_;
    int depth_ = 0;
    bool current_ = false;
};

class ObjectItem : public QGraphicsItem {
public:
    explicit ObjectItem(const TXmlNode& object);

    // The object's box on the sheet, from its band's origin there; drawn
    // anew only where the object changed.
    void Refresh(QPointF bandOrigin);
    void SetSelected(bool selected);
    const TXmlNode& Object() const { return object_; }
    QRectF SceneRect() const;
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    const TXmlNode& object_;
    QRectF rect_;
    bool selected_ = false;
    // What it was drawn from.
    QList<TXmlNode::TAttribute> attributes_;
    QString text_;
};
