#include "PageRenderer.h"

#include <QFont>
#include <QPaintDevice>
#include <QPen>
#include <algorithm>

namespace {

constexpr double PointsPerMm = 72 / 25.4;
constexpr double TextPaddingMm = 1;
constexpr double FrameWidthMm = 0.2;
const QColor HighlightColor(255, 200, 0, 140);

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

private:
    QPointF origin_;
    double pixelsPerMm_;
};

// Point sizes are relative to the device's resolution; the scale is applied
// here rather than through the painter's transform, so text keeps its hinting.
QFont ScaledFont(const TTextObject& text, const TPageScale& scale, const QPaintDevice& device)
{
    QFont font(text.fontFamily);
    font.setPointSizeF(text.fontSize / PointsPerMm * scale.PixelsPerMm() * 72 /
                       device.logicalDpiY());
    font.setBold(text.bold);
    font.setItalic(text.italic);
    // Unhinted metrics make a line break at the same word at every zoom.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void PaintText(QPainter& painter, const TTextObject& text, const TPageScale& scale,
               bool highlighted)
{
    const QRectF bounds = scale.Rect(text.bounds);
    if (text.fill.isValid())
        painter.fillRect(bounds, text.fill);
    if (highlighted)
        painter.fillRect(bounds, HighlightColor);
    if (!text.text.isEmpty()) {
        painter.save();
        painter.setClipRect(bounds, Qt::IntersectClip);
        painter.setFont(ScaledFont(text, scale, *painter.device()));
        painter.setPen(text.color);
        const double padding = TextPaddingMm * scale.PixelsPerMm();
        painter.drawText(bounds.adjusted(padding, 0, -padding, 0),
                         static_cast<int>(text.alignment) | Qt::TextWordWrap, text.text);
        painter.restore();
    }
    if (text.frame) {
        painter.setPen(QPen(text.color, scale.Width(FrameWidthMm)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(bounds);
    }
}

void PaintLine(QPainter& painter, const TLineObject& line, const TPageScale& scale)
{
    painter.setPen(QPen(line.color, scale.Width(line.thickness), Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(scale.Point(line.from), scale.Point(line.to));
}

} // namespace

void PaintPage(QPainter& painter, const TReportPage& page, const QPointF& origin,
               double pixelsPerMm, qsizetype highlighted)
{
    const TPageScale scale(origin, pixelsPerMm);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (qsizetype i = 0; i < page.objects.size(); ++i) {
        if (const auto* text = std::get_if<TTextObject>(&page.objects[i]))
            PaintText(painter, *text, scale, i == highlighted);
        else
            PaintLine(painter, std::get<TLineObject>(page.objects[i]), scale);
    }
    painter.restore();
}

QSizeF PageSizeInPixels(const TReportPage& page, double pixelsPerMm)
{
    return page.size * pixelsPerMm;
}
