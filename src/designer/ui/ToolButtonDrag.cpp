/*
 * Watches one tool button's mouse events and turns a left press that moves far enough into a drag
 * carrying the tool's kind. Presses and releases always pass on to the button, so a plain click
 * still works.
 */
#include "ToolButtonDrag.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

ToolButtonDrag::ToolButtonDrag(QWidget& button, QString kind)
    : QObject(&button), button_(button), kind_(std::move(kind))
{
    button.installEventFilter(this);
}

bool ToolButtonDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &button_)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // Only a left press arms the drag, and the press position is the reference for the
        // distance.
        armed_ = press->button() == Qt::LeftButton;
        pressed_ = press->position().toPoint();
    } else if (event->type() == QEvent::MouseButtonRelease) {
        armed_ = false;
    } else if (event->type() == QEvent::MouseMove && armed_) {
        const auto* move = static_cast<QMouseEvent*>(event);
        // Below the platform's drag distance, the move passes through unchanged.
        if ((move->position().toPoint() - pressed_).manhattanLength() <
            QApplication::startDragDistance())
            return false;
        armed_ = false;
        auto* drag = new QDrag(&button_);
        auto* object = new QMimeData;
        object->setData(ObjectMimeType, kind_.toUtf8());
        drag->setMimeData(object);
        // exec blocks until the drop ends. The drag takes ownership of the mime data, and the
        // consumed move ends that press.
        drag->exec(Qt::CopyAction);
        return true;
    }
    return false;
}
