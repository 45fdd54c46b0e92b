#include "PreviewIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

constexpr int Size = 32;
const QColor Ink(0x3a, 0x3f, 0x47);
const QColor Accent(0x2a, 0x65, 0xb9);

void DrawMagnifier(QPainter& painter)
{
    painter.setPen(QPen(Ink, 3));
    painter.drawEllipse(QPointF(13, 13), 8, 8);
    painter.setPen(QPen(Ink, 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(19.5, 19.5), QPointF(27, 27));
}

void DrawTriangle(QPainter& painter, bool pointsLeft, double x)
{
    QPainterPath path;
    const double tip = pointsLeft ? x : x + 11;
    const double base = pointsLeft ? x + 11 : x;
    path.moveTo(tip, 16);
    path.lineTo(base, 6);
    path.lineTo(base, 26);
    path.closeSubpath();
    painter.fillPath(path, Accent);
}

void Draw(QPainter& painter, PreviewIcon icon)
{
    switch (icon) {
    case PreviewIcon::Print:
        painter.setPen(QPen(Ink, 2));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(9, 3, 14, 9));
        painter.setBrush(Ink);
        painter.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2);
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(9, 18, 14, 11));
        painter.fillRect(QRectF(23, 14, 3, 2), Accent);
        break;
    case PreviewIcon::Export: {
        painter.setPen(QPen(Ink, 2));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(4, 3, 16, 24));
        painter.setPen(QPen(Accent, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(QPointF(12, 15), QPointF(28, 15));
        painter.drawPolyline(QPolygonF({QPointF(23, 10), QPointF(28, 15), QPointF(23, 20)}));
        break;
    }
    case PreviewIcon::Find:
        DrawMagnifier(painter);
        break;
    case PreviewIcon::ZoomIn:
    case PreviewIcon::ZoomOut:
        DrawMagnifier(painter);
        painter.setPen(QPen(Accent, 2.5));
        painter.drawLine(QPointF(9, 13), QPointF(17, 13));
        if (icon == PreviewIcon::ZoomIn)
            painter.drawLine(QPointF(13, 9), QPointF(13, 17));
        break;
    case PreviewIcon::First:
        painter.fillRect(QRectF(6, 6, 3, 20), Accent);
        DrawTriangle(painter, true, 11);
        break;
    case PreviewIcon::Prior:
        DrawTriangle(painter, true, 10);
        break;
    case PreviewIcon::Next:
        DrawTriangle(painter, false, 11);
        break;
    case PreviewIcon::Last:
        DrawTriangle(painter, false, 12);
        painter.fillRect(QRectF(23, 6, 3, 20), Accent);
        break;
    }
}

const char* ThemeName(PreviewIcon icon)
{
    switch (icon) {
    case PreviewIcon::Print:
        return "document-print";
    case PreviewIcon::Export:
        return "document-export";
    case PreviewIcon::Find:
        return "edit-find";
    case PreviewIcon::ZoomIn:
        return "zoom-in";
    case PreviewIcon::ZoomOut:
        return "zoom-out";
    case PreviewIcon::First:
        return "go-first";
    case PreviewIcon::Prior:
        return "go-previous";
    case PreviewIcon::Next:
        return "go-next";
    case PreviewIcon::Last:
        return "go-last";
    }
    return "";
}

} // namespace

QIcon PreviewIconFor(PreviewIcon icon)
{
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    Draw(painter, icon);
    painter.end();
    return QIcon::fromTheme(QString::fromLatin1(ThemeName(icon)), QIcon(pixmap));
}
