#include "PageRenderer.h"

#include "ChartRenderer.h"
#include "PageScale.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPen>
#include <algorithm>

namespace {

constexpr double TextPaddingMm = 1;
const QColor HighlightColor(255, 200, 0, 140);

QFont ScaledFont(const TTextObject& text, const TPageScale& scale, const QPaintDevice& device)
{
    QFont font = scale.Font(text.fontFamily, text.fontSize, device);
    font.setBold(text.bold);
    font.setItalic(text.italic);
    font.setUnderline(text.underline);
    font.setStrikeOut(text.strikeOut);
    return font;
}

// Lays the text out in the turned box, so that its alignment and wrapping
// follow its own reading direction.
void PaintTextLines(QPainter& painter, const TTextObject& text, const QRectF& bounds,
                    const TPageScale& scale)
{
    painter.save();
    painter.setClipRect(bounds, Qt::IntersectClip);
    painter.setFont(ScaledFont(text, scale, *painter.device()));
    painter.setPen(text.color);
    QRectF box = bounds;
    if (text.rotation != 0) {
        painter.translate(bounds.center());
        painter.rotate(-text.rotation);
        const QSizeF size = text.rotation == 180 ? bounds.size() : bounds.size().transposed();
        box = QRectF(QPointF(-size.width() / 2, -size.height() / 2), size);
    }
    const double padding = TextPaddingMm * scale.PixelsPerMm();
    const int wrap = text.wordWrap ? Qt::TextWordWrap : 0;
    painter.drawText(box.adjusted(padding, 0, -padding, 0), static_cast<int>(text.alignment) | wrap,
                     text.text);
    painter.restore();
}

void PaintFrame(QPainter& painter, const TTextObject& text, const QRectF& bounds,
                const TPageScale& scale)
{
    // Square caps close the corners where two framed sides meet.
    painter.setPen(QPen(text.frameColor.isValid() ? text.frameColor : text.color,
                        scale.Width(text.frameWidth), Qt::SolidLine, Qt::SquareCap));
    if (text.frame & Qt::LeftEdge)
        painter.drawLine(bounds.topLeft(), bounds.bottomLeft());
    if (text.frame & Qt::TopEdge)
        painter.drawLine(bounds.topLeft(), bounds.topRight());
    if (text.frame & Qt::RightEdge)
        painter.drawLine(bounds.topRight(), bounds.bottomRight());
    if (text.frame & Qt::BottomEdge)
        painter.drawLine(bounds.bottomLeft(), bounds.bottomRight());
}

void PaintText(QPainter& painter, const TTextObject& text, const TPageScale& scale,
               bool highlighted)
{
    const QRectF bounds = scale.Rect(text.bounds);
    if (text.fill.isValid())
        painter.fillRect(bounds, text.fill);
    if (highlighted)
        painter.fillRect(bounds, HighlightColor);
    if (!text.text.isEmpty())
        PaintTextLines(painter, text, bounds, scale);
    if (text.frame)
        PaintFrame(painter, text, bounds, scale);
}

void PaintLine(QPainter& painter, const TLineObject& line, const TPageScale& scale)
{
    painter.setPen(QPen(line.color, scale.Width(line.thickness), Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(scale.Point(line.from), scale.Point(line.to));
}

void PaintShape(QPainter& painter, const TShapeObject& shape, const TPageScale& scale)
{
    painter.setPen(shape.thickness > 0 ? QPen(shape.color, scale.Width(shape.thickness),
                                              Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin)
                                       : QPen(Qt::NoPen));
    painter.setBrush(shape.fill.isValid() ? QBrush(shape.fill) : QBrush(Qt::NoBrush));
    const QRectF bounds = scale.Rect(shape.bounds);
    switch (shape.kind) {
    case TShapeKind::Rectangle:
        painter.drawRect(bounds);
        break;
    case TShapeKind::RoundedRectangle: {
        const double radius = shape.CornerRadius() * scale.PixelsPerMm();
        painter.drawRoundedRect(bounds, radius, radius);
        break;
    }
    case TShapeKind::Ellipse:
        painter.drawEllipse(bounds);
        break;
    case TShapeKind::Triangle:
    case TShapeKind::Diamond: {
        QPolygonF corners;
        for (const QPointF& corner : shape.Polygon())
            corners << scale.Point(corner);
        painter.drawPolygon(corners);
        break;
    }
    }
    painter.setBrush(Qt::NoBrush);
}

void PaintPicture(QPainter& painter, const TPictureObject& picture, const TPageScale& scale)
{
    if (picture.picture.IsNull())
        return;
    painter.save();
    painter.setClipRect(scale.Rect(picture.bounds), Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(scale.Rect(picture.ImageRect()), picture.picture.Image());
    painter.restore();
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
        else if (const auto* line = std::get_if<TLineObject>(&page.objects[i]))
            PaintLine(painter, *line, scale);
        else if (const auto* chart = std::get_if<TChartObject>(&page.objects[i]))
            PaintChart(painter, *chart, scale);
        else if (const auto* shape = std::get_if<TShapeObject>(&page.objects[i]))
            PaintShape(painter, *shape, scale);
        else
            PaintPicture(painter, std::get<TPictureObject>(page.objects[i]), scale);
    }
    painter.restore();
}

QSizeF PageSizeInPixels(const TReportPage& page, double pixelsPerMm)
{
    return page.size * pixelsPerMm;
}

double NeededTextHeight(const TTextObject& text)
{
    if (text.text.isEmpty())
        return 0;
    // Lines turned by a quarter run down the box: more text makes them longer, not more.
    if (text.rotation == 90 || text.rotation == 270)
        return text.bounds.height();
    // Unhinted metrics break lines at the same words at every scale, so one
    // fine scale stands for the screen, the printer and PDF.
    constexpr double PixelsPerMm = 20;
    const QImage device(1, 1, QImage::Format_ARGB32);
    const TPageScale scale(QPointF(), PixelsPerMm);
    const QFontMetricsF metrics(ScaledFont(text, scale, device), &device);
    const double width = std::max((text.bounds.width() - 2 * TextPaddingMm) * PixelsPerMm, 1.0);
    const QRectF needed =
        metrics.boundingRect(QRectF(0, 0, width, 1e6),
                             static_cast<int>(text.alignment & Qt::AlignHorizontal_Mask) |
                                 (text.wordWrap ? Qt::TextWordWrap : 0),
                             text.text);
    return needed.height() / PixelsPerMm;
}
