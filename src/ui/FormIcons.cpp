#include "FormIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

// Draws on a 32 × 32 canvas, rendered at each size the icon offers.
QIcon DrawnIcon(const std::function<void(QPainter&)>& draw)
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 32.0, size / 32.0);
        draw(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void DrawPage(QPainter& painter)
{
    QPainterPath page;
    page.moveTo(6, 2);
    page.lineTo(19, 2);
    page.lineTo(26, 9);
    page.lineTo(26, 30);
    page.lineTo(6, 30);
    page.closeSubpath();
    painter.setPen(QPen(QColor(0x2b, 0x57, 0x97), 1.5));
    painter.setBrush(Qt::white);
    painter.drawPath(page);
    painter.setBrush(QColor(0xc8, 0xd8, 0xf0));
    painter.drawPolygon(QPolygonF({QPointF(19, 2), QPointF(19, 9), QPointF(26, 9)}));
    painter.setPen(QPen(QColor(0x6f, 0x8f, 0xc0), 1.5));
    for (const int y : {13, 17, 21})
        painter.drawLine(QPointF(10, y), QPointF(y == 13 ? 22 : 16, y));
}

void DrawClock(QPainter& painter)
{
    const QPointF centre(22, 23);
    painter.setPen(QPen(QColor(0x9a, 0x4a, 0x00), 1.5));
    painter.setBrush(QColor(0xf5, 0xa6, 0x23));
    painter.drawEllipse(centre, 8, 8);
    painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre, centre + QPointF(0, -5));
    painter.drawLine(centre, centre + QPointF(4, 0));
}

void DrawSign(QPainter& painter, const QColor& colour, bool plus)
{
    painter.setPen(QPen(colour.darker(140), 1.5));
    painter.setBrush(colour);
    painter.drawEllipse(QPointF(16, 16), 13, 13);
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9, 16), QPointF(23, 16));
    if (plus)
        painter.drawLine(QPointF(16, 9), QPointF(16, 23));
}

} // namespace

QIcon ProgramIcon()
{
    return DrawnIcon([](QPainter& painter) {
        DrawPage(painter);
        DrawClock(painter);
    });
}

QIcon AddParamIcon()
{
    return DrawnIcon([](QPainter& painter) { DrawSign(painter, QColor(0x3c, 0xa0, 0x3c), true); });
}

QIcon DeleteParamIcon()
{
    return DrawnIcon([](QPainter& painter) { DrawSign(painter, QColor(0xd0, 0x3c, 0x3c), false); });
}
