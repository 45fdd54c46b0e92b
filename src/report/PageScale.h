#pragma once

#include <QFont>
#include <QPaintDevice>
#include <QPointF>
#include <QRectF>
#include <algorithm>

inline constexpr double PointsPerMm = 72 / 25.4;

// Millimetres on the page to device pixels.
class TPageScale {
public:
    TPageScale(const QPointF& origin, double pixelsPerMm)
        : origin_(origin), pixelsPerMm_(pixelsPerMm)
    {}

    QPointF Point(const QPointF& mm) const { return origin_ + mm * pixelsPerMm_; }
    QRectF Rect(const QRectF& mm) const
    {
        return QRectF(Point(mm.topLeft()), mm.size() * pixelsPerMm_);
    }
    // Never thinner than a device pixel, so thin lines survive small zooms.
    double Width(double mm) const { return std::max(mm * pixelsPerMm_, 1.0); }
    double PixelsPerMm() const { return pixelsPerMm_; }

    // Point sizes are relative to the device's resolution; the scale is
    // applied here rather than through the painter's transform, so text keeps
    // its hinting.
    QFont Font(const QString& family, double points, const QPaintDevice& device) const
    {
        QFont font(family);
        font.setPointSizeF(points / PointsPerMm * pixelsPerMm_ * 72 / device.logicalDpiY());
        // Unhinted metrics make a line break at the same word at every zoom.
        font.setHintingPreference(QFont::PreferNoHinting);
        return font;
    }

private:
    QPointF origin_;
    double pixelsPerMm_;
};
