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
constexpr double FrameWidthMm = 0.2;
const QColor HighlightColor(255, 200, 0, 140);

QFont ScaledFont(const TTextObject& text, const TPageScale& scale, const QPaintDevice& device)
{
    QFont font = scale.Font(text.fontFamily, text.fontSize, device);
    font.setBold(text.bold);
    font.setItalic(text.italic);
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
        else if (const auto* line = std::get_if<TLineObject>(&page.objects[i]))
            PaintLine(painter, *line, scale);
        else
            PaintChart(painter, std::get<TChartObject>(page.objects[i]), scale);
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
    // Unhinted metrics break lines at the same words at every scale, so one
    // fine scale stands for the screen, the printer and PDF.
    constexpr double PixelsPerMm = 20;
    const QImage device(1, 1, QImage::Format_ARGB32);
    const TPageScale scale(QPointF(), PixelsPerMm);
    const QFontMetricsF metrics(ScaledFont(text, scale, device), &device);
    const double width = std::max((text.bounds.width() - 2 * TextPaddingMm) * PixelsPerMm, 1.0);
    const QRectF needed = metrics.boundingRect(
        QRectF(0, 0, width, 1e6),
        static_cast<int>(text.alignment & Qt::AlignHorizontal_Mask) | Qt::TextWordWrap, text.text);
    return needed.height() / PixelsPerMm;
}
