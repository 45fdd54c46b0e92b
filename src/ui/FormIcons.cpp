#include "FormIcons.h"

#include <QPainter>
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
    QIcon icon;
    for (const int size : ProgramIconSizes)
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/taskvane.png").arg(size),
                     QSize(size, size));
    return icon;
}

QIcon AddParamIcon()
{
    return DrawnIcon([](QPainter& painter) { DrawSign(painter, QColor(0x3c, 0xa0, 0x3c), true); });
}

QIcon DeleteParamIcon()
{
    return DrawnIcon([](QPainter& painter) { DrawSign(painter, QColor(0xd0, 0x3c, 0x3c), false); });
}
