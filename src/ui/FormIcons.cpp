/*
 * Makes the program's icons. Most are painted with QPainter on a 32-unit canvas that DrawnIcon
 * scales to each offered size. The status pictures share DiscIcon's coloured disc with a white
 * sign on it. The run-state and outcome icons are drawn once into function statics. The program
 * icon comes from resource files at ProgramIconSizes, and WithFailureMark paints a red exclamation
 * disc over any icon at those same sizes.
 */
#include "FormIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <functional>

namespace {

// Draws on a 32 × 32 canvas, rendered at each size the icon offers.
QIcon DrawnIcon(const std::function<void(QPainter&)>& draw)
{
    // For size 16 the factor is 0.5, so the radius-13 disc at (16, 16) becomes radius 6.5 at (8,
    // 8).
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        // A new QPixmap has undefined contents, so it is cleared to transparency before painting.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 32.0, size / 32.0);
        draw(painter);
        // The painting must be finished before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// A disc with a white bar from x 9 to 23; plus adds the vertical bar that makes it a cross.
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

// A coloured disc with a white sign on it, as the status pictures share.
QIcon DiscIcon(const QColor& colour, const std::function<void(QPainter&)>& sign)
{
    return DrawnIcon([&](QPainter& painter) {
        painter.setPen(QPen(colour.darker(140), 1.5));
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(16, 16), 13, 13);
        // The white pen and brush are left set for the sign; each sign may drop one of them, as
        // Check drops the brush and Play and Wait drop the pen.
        painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::white);
        sign(painter);
    });
}

QIcon CheckIcon()
{
    return DiscIcon(QColor(0x3c, 0xa0, 0x3c), [](QPainter& painter) {
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(QPolygonF({QPointF(10, 16.5), QPointF(14.5, 21), QPointF(22.5, 11)}));
    });
}

QIcon CrossIcon(const QColor& colour)
{
    return DiscIcon(colour, [](QPainter& painter) {
        painter.drawLine(QPointF(11, 11), QPointF(21, 21));
        painter.drawLine(QPointF(21, 11), QPointF(11, 21));
    });
}

QIcon ClockIcon()
{
    return DiscIcon(QColor(0xe0, 0x8a, 0x1e), [](QPainter& painter) {
        painter.drawLine(QPointF(16, 16), QPointF(16, 9));
        // The hands run from the centre up to 12 o'clock and down to the right.
        painter.drawLine(QPointF(16, 16), QPointF(21, 19));
    });
}

QIcon PauseIcon()
{
    return DiscIcon(QColor(0x9a, 0x86, 0x3c), [](QPainter& painter) {
        painter.drawLine(QPointF(13, 10.5), QPointF(13, 21.5));
        painter.drawLine(QPointF(19, 10.5), QPointF(19, 21.5));
    });
}

QIcon PlayIcon()
{
    return DiscIcon(QColor(0x2f, 0x74, 0xc0), [](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.drawPolygon(QPolygonF({QPointF(12.5, 9.5), QPointF(23, 16), QPointF(12.5, 22.5)}));
    });
}

QIcon WaitIcon()
{
    return DiscIcon(QColor(0x7f, 0x9c, 0xbc), [](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        for (const qreal x : {10.0, 16.0, 22.0})
            painter.drawEllipse(QPointF(x, 16), 2.2, 2.2);
    });
}

// A padlock whose shackle is shut or swung open to the left.
QIcon PadlockIcon(bool open)
{
    // The shackle is drawn before the body, so that the body covers the shackle's lower ends.
    return DrawnIcon([open](QPainter& painter) {
        const QColor body(open ? QColor(0x3c, 0xa0, 0x3c) : QColor(0xc8, 0x8a, 0x1e));
        painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 3, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        QPainterPath shackle;
        // The open arc spans x 3–15, so only its right end reaches y 15, inside the body that
        // starts at y 14; the shut arc spans x 10–22 and both of its ends go down to y 15.
        if (open) {
            shackle.moveTo(9, 10);
            shackle.arcTo(QRectF(3, 3, 12, 14), 180, -180);
            shackle.lineTo(15, 15);
        } else {
            shackle.moveTo(10, 15);
            shackle.arcTo(QRectF(10, 4, 12, 14), 180, -180);
            shackle.lineTo(22, 15);
        }
        painter.drawPath(shackle);
        painter.setPen(QPen(body.darker(150), 1.5));
        painter.setBrush(body);
        painter.drawRoundedRect(QRectF(7, 14, 18, 14), 2.5, 2.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(body.darker(200));
        // Draws the keyhole: a dot with a slot below it.
        painter.drawEllipse(QPointF(16, 20), 2, 2);
        painter.drawRect(QRectF(15.2, 20, 1.6, 4.5));
    });
}

} // namespace

QIcon LockedIcon()
{
    return PadlockIcon(false);
}

QIcon UnlockedIcon()
{
    return PadlockIcon(true);
}

QIcon ProgramIcon()
{
    QIcon icon;
    // Both placeholders take the size; for 16 the path is ":/icons/16x16/apps/taskvane.png".
    for (const int size : ProgramIconSizes)
        icon.addFile(QStringLiteral(":/icons/%1x%1/apps/taskvane.png").arg(size),
                     QSize(size, size));
    return icon;
}

QIcon WithFailureMark(const QIcon& icon)
{
    QIcon marked;
    for (const int size : ProgramIconSizes) {
        // The source icon's pixmap at this size is painted over; the source icon itself is
        // unchanged.
        QPixmap pixmap = icon.pixmap(size, size);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The mark takes the lower right corner, large enough to be seen at 16 px.
        const qreal radius = size * 0.27;
        // At 16 px the radius is 4.32 and the centre lies at 11.36, so the disc reaches 15.68 and
        // stays inside the edge; at 256 px the radius is 69.12 and the margin 5.12.
        const QPointF centre(size - radius - size * 0.02, size - radius - size * 0.02);
        // The line width is at least 1; 16/24 would be only 0.67.
        painter.setPen(QPen(Qt::white, std::max(1.0, size / 24.0)));
        painter.setBrush(QColor(0xd0, 0x2c, 0x2c));
        painter.drawEllipse(centre, radius, radius);
        painter.setPen(QPen(Qt::white, std::max(1.5, size / 12.0), Qt::SolidLine, Qt::RoundCap));
        // Draws the exclamation mark: a bar from half a radius above the centre to a tenth below
        // it, and a dot half a radius below.
        painter.drawLine(centre - QPointF(0, radius * 0.5), centre + QPointF(0, radius * 0.1));
        painter.drawPoint(centre + QPointF(0, radius * 0.5));
        painter.end();
        marked.addPixmap(pixmap);
    }
    return marked;
}

QIcon AddParamIcon()
{
    return DrawnIcon([](QPainter& painter) { DrawSign(painter, QColor(0x3c, 0xa0, 0x3c), true); });
}

QIcon DeleteParamIcon()
{
    return DrawnIcon([](QPainter& painter) { DrawSign(painter, QColor(0xd0, 0x3c, 0x3c), false); });
}

QIcon RunStateIcon(TaskRunState state)
{
    // Drawn once: the list asks for them on every change of a row.
    static const QIcon queued = WaitIcon();
    static const QIcon running = PlayIcon();
    switch (state) {
    case TaskRunState::Queued:
        return queued;
    case TaskRunState::Running:
        return running;
    case TaskRunState::Idle:
        // An idle task has no picture, so it gets the empty icon.
        break;
    }
    return {};
}

QIcon OutcomeIcon(RunOutcomeKind kind)
{
    static const QIcon succeeded = CheckIcon();
    static const QIcon failed = CrossIcon(QColor(0xd0, 0x3c, 0x3c));
    static const QIcon terminated = ClockIcon();
    static const QIcon notStarted = CrossIcon(QColor(0x80, 0x80, 0x80));
    static const QIcon interrupted = PauseIcon();
    switch (kind) {
    case RunOutcomeKind::Succeeded:
        return succeeded;
    case RunOutcomeKind::Failed:
        return failed;
    case RunOutcomeKind::Terminated:
        return terminated;
    case RunOutcomeKind::NotStarted:
        return notStarted;
    case RunOutcomeKind::Interrupted:
        return interrupted;
    }
    // A value outside the enumerators also gets the empty icon.
    return {};
}
