#include "ReportObjects.h"

#include <algorithm>

namespace {

constexpr double PixelsPerMm = 96 / 25.4;

} // namespace

QPolygonF TShapeObject::Polygon() const
{
    const QRectF& r = bounds;
    switch (kind) {
    case TShapeKind::Triangle:
        return QPolygonF({QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()});
    case TShapeKind::Diamond:
        return QPolygonF({QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                          QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())});
    default:
        return {};
    }
}

double TShapeObject::CornerRadius() const
{
    return kind == TShapeKind::RoundedRectangle ? std::min(bounds.width(), bounds.height()) / 4 : 0;
}

QRectF TPictureObject::ImageRect() const
{
    const QSizeF own = QSizeF(picture.Image().size()) / PixelsPerMm;
    QSizeF size = own;
    if (stretch) {
        size = bounds.size();
        if (keepAspectRatio && !own.isEmpty())
            size = own.scaled(bounds.size(), Qt::KeepAspectRatio);
    }
    QRectF rect(bounds.topLeft(), size);
    if (center)
        rect.moveCenter(bounds.center());
    return rect;
}
