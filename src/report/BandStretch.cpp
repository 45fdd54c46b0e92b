#include "BandStretch.h"

#include "PageRenderer.h"

#include <algorithm>
#include <numeric>

namespace {

// Closer than this counts as touching, so that objects designed edge to edge
// count as one above the other despite rounding.
constexpr double Tolerance = 1e-6;

QRectF Extent(const TReportObject& object)
{
    return std::visit(
        [](const auto& o) {
            if constexpr (requires { o.bounds; })
                return o.bounds;
            else
                return QRectF(o.from, o.to).normalized();
        },
        object);
}

bool OverlapHorizontally(const QRectF& a, const QRectF& b)
{
    return a.left() < b.right() - Tolerance && b.left() < a.right() - Tolerance;
}

void Move(TReportObject& object, const TBandShape::TMove& move)
{
    std::visit(
        [&move](auto& o) {
            if constexpr (requires { o.bounds; }) {
                o.bounds.translate(0, move.down);
                o.bounds.setHeight(o.bounds.height() + move.taller);
            } else {
                QPointF& lower = o.from.y() > o.to.y() ? o.from : o.to;
                o.from.ry() += move.down;
                o.to.ry() += move.down;
                lower.ry() += move.taller;
            }
        },
        object);
}

} // namespace

TBandShape StretchBand(const TReportBand& band, const QList<TReportObject>& objects)
{
    TBandShape shape{band.height, {}};
    if (band.stretch.empty())
        return shape;
    const auto count = static_cast<size_t>(objects.size());
    std::vector<QRectF> extents(count);
    for (size_t i = 0; i < count; ++i)
        extents[i] = Extent(objects[static_cast<qsizetype>(i)]);
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return extents[a].top() < extents[b].top(); });

    shape.moves.resize(count);
    const auto stretch = [&](size_t i) -> std::optional<TStretch> {
        const auto found = band.stretch.find(static_cast<qsizetype>(i));
        return found == band.stretch.end() ? std::nullopt : std::optional(found->second);
    };
    double lowest = 0;
    double newLowest = 0;
    for (size_t k = 0; k < count; ++k) {
        const size_t i = order[k];
        const QRectF& extent = extents[i];
        TBandShape::TMove& move = shape.moves[i];
        for (size_t above = 0; above < k; ++above) {
            const size_t j = order[above];
            if (extents[j].bottom() <= extent.top() + Tolerance &&
                OverlapHorizontally(extents[j], extent))
                move.down = std::max(move.down, shape.moves[j].down + shape.moves[j].taller);
        }
        const auto* text = std::get_if<TTextObject>(&objects[static_cast<qsizetype>(i)]);
        if (text && stretch(i) == TStretch::ToText)
            move.taller = std::max(NeededTextHeight(*text) - extent.height(), 0.0);
        if (stretch(i) == TStretch::ToBand)
            continue; // follows the band rather than shaping it
        lowest = std::max(lowest, extent.bottom());
        newLowest = std::max(newLowest, extent.bottom() + move.down + move.taller);
    }
    shape.height = band.height + (newLowest - lowest);
    for (size_t i = 0; i < count; ++i) {
        if (stretch(i) == TStretch::ToBand) {
            TBandShape::TMove& move = shape.moves[i];
            move.taller = std::max(shape.height - band.height - move.down, 0.0);
        }
    }
    return shape;
}

void Reshape(QList<TReportObject>& objects, qsizetype first, const TBandShape& shape)
{
    for (size_t i = 0; i < shape.moves.size(); ++i)
        Move(objects[first + static_cast<qsizetype>(i)], shape.moves[i]);
}
