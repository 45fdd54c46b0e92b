/*
 * Lines up, sizes and spaces the given objects. Each function reads every object's rectangle
 * through ObjectRect into (object, box) pairs, changes the boxes, and passes the whole list to
 * SetObjectRects, which builds the returned TCommand. Aligning and sizing take the first object as
 * the reference, while distributing sorts the boxes by position first. An empty or too short list
 * reaches SetObjectRects unchanged.
 */
#include "TemplateArrange.h"

#include <algorithm>

namespace {

using TBoxes = std::vector<std::pair<TXmlNode*, QRectF>>;

TBoxes Boxes(const std::vector<TXmlNode*>& objects)
{
    TBoxes boxes;
    for (TXmlNode* object : objects)
        boxes.emplace_back(object, ObjectRect(*object));
    return boxes;
}

} // namespace

TCommand AlignObjects(TTemplateDocument& document, const std::vector<TXmlNode*>& objects,
                      TAlignment alignment)
{
    TBoxes boxes = Boxes(objects);
    if (!boxes.empty()) {
        // The reference is the first object in the list, which is aligned to itself and so stays
        // put.
        const QRectF key = boxes.front().second;
        for (auto& [object, box] : boxes) {
            switch (alignment) {
            case TAlignment::Left:
                box.moveLeft(key.left());
                break;
            case TAlignment::Right:
                box.moveRight(key.right());
                break;
            case TAlignment::Top:
                box.moveTop(key.top());
                break;
            case TAlignment::Bottom:
                box.moveBottom(key.bottom());
                break;
            // Only x moves. For example, with the key's centre at x 50, a box from 10 to 30 goes
            // to 40 to 60 and keeps its own vertical centre.
            case TAlignment::HorizontalCentres:
                box.moveCenter(QPointF(key.center().x(), box.center().y()));
                break;
            case TAlignment::VerticalCentres:
                box.moveCenter(QPointF(box.center().x(), key.center().y()));
                break;
            }
        }
    }
    return SetObjectRects(document, boxes);
}

TCommand SameSize(TTemplateDocument& document, const std::vector<TXmlNode*>& objects,
                  Qt::Orientation across)
{
    TBoxes boxes = Boxes(objects);
    if (!boxes.empty()) {
        const QSizeF key = boxes.front().second.size();
        for (auto& [object, box] : boxes) {
            // QRectF keeps the top-left corner when its width or height is set, so the boxes grow
            // or shrink to the right or downward.
            if (across == Qt::Horizontal)
                box.setWidth(key.width());
            else
                box.setHeight(key.height());
        }
    }
    return SetObjectRects(document, boxes);
}

TCommand DistributeObjects(TTemplateDocument& document, const std::vector<TXmlNode*>& objects,
                           Qt::Orientation across)
{
    const bool horizontal = across == Qt::Horizontal;
    const auto start = [horizontal](const QRectF& box) {
        return horizontal ? box.left() : box.top();
    };
    const auto length = [horizontal](const QRectF& box) {
        return horizontal ? box.width() : box.height();
    };
    TBoxes boxes = Boxes(objects);
    // A stable sort keeps the given order for boxes that start at the same place.
    std::ranges::stable_sort(boxes, {}, [&](const auto& entry) { return start(entry.second); });
    // With two boxes or fewer, both are outermost, so nothing moves.
    if (boxes.size() > 2) {
        double total = 0;
        for (const auto& entry : boxes)
            total += length(entry.second);
        const double span =
            start(boxes.back().second) + length(boxes.back().second) - start(boxes.front().second);
        // For example, boxes at 0 (width 10), 15 (width 10) and 80 (width 20) give a span of 100
        // and a total of 40, so the gap is 30 and the boxes start at 0, 40 and 80. Overlapping
        // boxes can make the gap negative.
        const double gap = (span - total) / static_cast<double>(boxes.size() - 1);
        double at = start(boxes.front().second);
        for (auto& [object, box] : boxes) {
            if (horizontal)
                box.moveLeft(at);
            else
                box.moveTop(at);
            // Because the gaps exactly fill the span, the last box lands back on its own start,
            // apart from rounding.
            at += length(box) + gap;
        }
    }
    return SetObjectRects(document, boxes);
}
