/*
 * Draws the canvas items in scene millimetres: the white sheet with a shadow and dashed margins,
 * each band's tinted strip with nesting steps and a title, and each object by its kind. Attributes
 * are read from the element each item holds by reference, with a fallback when one is missing or
 * unreadable. ObjectItem keeps a copy of the attributes and text it last drew, so Refresh repaints
 * only when these differ, while its position follows the band origin the caller gives. Each change
 * of a rectangle goes through prepareGeometryChange first, so the scene's index stays right.
 */
#include "DesignerItems.h"

#include "TemplateSchema.h"
#include "TfrxResources.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

namespace {

// Millimetres per typographic point.
constexpr double MmPerPoint = 25.4 / 72;

QColor Colour(const TXmlNode& node, QStringView name, const QColor& fallback)
{
    // A missing or unreadable value gives an invalid QColor, so the fallback is used.
    const QColor colour(node.Attribute(name).value_or(QString()));
    return colour.isValid() ? colour : fallback;
}

double Number(const TXmlNode& node, QStringView name, double fallback)
{
    bool ok = false;
    // Missing or non-numeric text leaves ok false, so a Thickness of "abc" draws at 0.2 mm.
    const double value = node.Attribute(name).value_or(QString()).toDouble(&ok);
    return ok ? value : fallback;
}

// A font whose letters are `mm` high in the scene's millimetres, whatever
// the resolution of what the painter draws on.
void SetFontHeight(QPainter& painter, QFont font, double mm)
{
    // A point size of mm·72/dpi makes the font `mm` device units high before the painter's
    // transform, which maps one scene unit to one millimetre: at 96 dpi a 2.2 mm title gives 1.65
    // pt. The 0.1 floor keeps tiny or zero heights valid.
    font.setPointSizeF(std::max(0.1, mm * 72 / painter.device()->logicalDpiY()));
    painter.setFont(font);
}

QString BandTitle(const TXmlNode& band)
{
    QString title = band.Name();
    if (const std::optional<QString> dataSet = band.Attribute(u"DataSet"))
        title += QStringLiteral(": ") + *dataSet;
    else if (const std::optional<QString> source = band.Attribute(u"Source"))
        title += QStringLiteral(": ") + *source;
    // A band inside a Group is titled after the group's Field, replacing the data set or source
    // suffix built above.
    if (band.Parent() && band.Parent()->IsElement(u"Group"))
        title = QStringLiteral("Group %1 %2")
                    .arg(band.Parent()->Attribute(u"Field").value_or(QString()), band.Name());
    return title;
}

} // namespace

PageItem::PageItem(const TPageGeometry& page) : page_(page)
{
    // Below bands (-1) and objects (0), so the sheet is painted under them.
    setZValue(-2);
}

void PageItem::SetPage(const TPageGeometry& page)
{
    prepareGeometryChange();
    page_ = page;
}

QRectF PageItem::boundingRect() const
{
    // The extra millimetre on each side covers the border pen and the 0.8 mm shadow offset.
    return QRectF(QPointF(0, 0), page_.size).adjusted(-1, -1, 1, 1);
}

void PageItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF sheet(QPointF(0, 0), page_.size);
    // The shadow is the sheet offset by 0.8 mm; the sheet painted over it leaves only its lower
    // and right strips showing.
    painter->fillRect(sheet.translated(0.8, 0.8), QColor(0, 0, 0, 60));
    painter->fillRect(sheet, Qt::white);
    // Width zero is a cosmetic pen: one pixel at any zoom.
    painter->setPen(QPen(QColor(0x99, 0x99, 0x99), 0));
    painter->drawRect(sheet);
    painter->setPen(QPen(QColor(0x8a, 0xb4, 0xe6), 0, Qt::DashLine));
    // The dashed frame marks the printable area inside the margins.
    painter->drawRect(sheet.marginsRemoved(page_.margins));
}

BandItem::BandItem(const TXmlNode& band) : band_(band)
{
    setZValue(-1);
}

void BandItem::Place(const QRectF& rect, int depth)
{
    // An unchanged placement skips prepareGeometryChange and the repaint it brings on each Sync.
    if (rect == rect_ && depth == depth_)
        return;
    prepareGeometryChange();
    rect_ = rect;
    depth_ = depth;
}

void BandItem::SetCurrent(bool current)
{
    if (current == current_)
        return;
    current_ = current;
    update();
}

QRectF BandItem::boundingRect() const
{
    // Leaves room on the left for the nesting steps: depth 2 draws three steps, the farthest 9 mm
    // left of the band.
    return rect_.adjusted(-3 * (depth_ + 1), -0.5, 0.5, 0.5);
}

void BandItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const bool data = band_.IsElement(u"Data");
    painter->fillRect(rect_, current_ ? QColor(0xfd, 0xf3, 0xd8)
                             : data   ? QColor(0xee, 0xf4, 0xfc)
                                      : QColor(0xf7, 0xf7, 0xf7));
    // Nesting shows as steps in the left margin, one per data band or group.
    for (int level = 0; level <= depth_; ++level)
        painter->fillRect(QRectF(rect_.left() - 3 * (level + 1), rect_.top(), 2, rect_.height()),
                          QColor(0x6f, 0x9b, 0xd1, 80 + 40 * level));
    painter->setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 0, Qt::DotLine));
    // The dotted line marks the band's lower edge.
    painter->drawLine(rect_.bottomLeft(), rect_.bottomRight());
    // Right-aligned and faint, where it least hides the band's own texts.
    SetFontHeight(*painter, painter->font(), 2.2);
    painter->setPen(QColor(0x6f, 0x9b, 0xd1));
    painter->drawText(rect_.adjusted(0, 0.1, -0.5, 0), Qt::AlignRight | Qt::AlignTop,
                      BandTitle(band_));
}

ObjectItem::ObjectItem(const TXmlNode& object) : object_(object)
{
    // A drag moves many objects: their pictures are kept, not drawn again.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

void ObjectItem::Refresh(QPointF bandOrigin)
{
    // ObjectRect is measured from the band's origin, which bandOrigin places on the scene.
    const QRectF box = ObjectRect(object_);
    // Drawn relative to the box, so that moving it only moves the item.
    setPos(box.topLeft() + bandOrigin);
    // Only a change of size alters the bounding rectangle; a move is just setPos.
    if (box.size() != rect_.size()) {
        prepareGeometryChange();
        rect_ = QRectF(QPointF(0, 0), box.size());
    }
    // Comparing with the copies taken when last drawn keeps the cached picture when nothing drawn
    // has changed.
    if (object_.Attributes() != attributes_ || object_.Text() != text_) {
        attributes_ = object_.Attributes();
        text_ = object_.Text();
        update();
    }
}

QRectF ObjectItem::SceneRect() const
{
    return rect_.translated(pos());
}

void ObjectItem::SetSelected(bool selected)
{
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

QRectF ObjectItem::boundingRect() const
{
    return rect_.adjusted(-1, -1, 1, 1);
}

void ObjectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QColor colour = Colour(object_, u"Color", Qt::black);
    const QString kind = object_.Name();
    if (kind == u"Line") {
        // The line's ends are in band coordinates, so they are shifted by the box's corner to
        // match the item's origin at that corner.
        const QLineF line = LineOf(object_).translated(-ObjectRect(object_).topLeft());
        painter->setPen(QPen(colour, Number(object_, u"Thickness", 0.2)));
        painter->drawLine(line);
    } else if (kind == u"Shape") {
        painter->setPen(QPen(colour, Number(object_, u"Thickness", 0.2)));
        painter->setBrush(Colour(object_, u"Fill", Qt::transparent));
        // Any other Type, or none, draws a plain rectangle.
        const QString type = object_.Attribute(u"Type").value_or(QString());
        if (type == u"Ellipse")
            painter->drawEllipse(rect_);
        else if (type == u"RoundedRectangle")
            painter->drawRoundedRect(rect_, rect_.width() / 8, rect_.height() / 8);
        else
            painter->drawRect(rect_);
    } else {
        // Every kind but lines and shapes gets a dashed grey frame over its fill, then a caption.
        painter->setPen(QPen(QColor(0xa0, 0xa0, 0xa0), 0, Qt::DashLine));
        painter->setBrush(Colour(object_, u"Fill", Qt::transparent));
        painter->drawRect(rect_);
        QString text = object_.Text().trimmed();
        // Pictures and charts show a localized label instead of their text; a chart's label names
        // its Category.
        if (kind == u"Picture")
            text = Localize(QStringLiteral("qr1371"), QStringLiteral("Рисунок"));
        else if (kind == u"Chart")
            text = Localize(QStringLiteral("qr1372"), QStringLiteral("Диаграмма: %1"))
                       .arg(object_.Attribute(u"Category").value_or(QString()));
        QFont font(object_.Attribute(u"Font").value_or(QStringLiteral("Arial")));
        // Only the exact value "true" turns bold or italic on.
        font.setBold(object_.Attribute(u"Bold") == u"true");
        font.setItalic(object_.Attribute(u"Italic") == u"true");
        // Size is in points, 10 when absent, which is about 3.53 mm high.
        SetFontHeight(*painter, font, Number(object_, u"Size", 10) * MmPerPoint);
        painter->setPen(colour);
        painter->drawText(rect_, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    // The selection frame is drawn last, over whatever the object drew.
    if (selected_) {
        painter->setPen(QPen(QColor(0x1e, 0x6f, 0xd9), 0));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect_);
    }
}
