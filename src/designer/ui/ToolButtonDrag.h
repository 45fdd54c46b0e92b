#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class QWidget;

// What a tool dragged from the tool bar carries: the kind of object it inserts.
inline const QString ObjectMimeType = QStringLiteral("application/x-taskvane-object");

// Lets an insert tool's button be dragged onto the canvas, as well as
// clicked: a press moved further than the drag distance starts a drag of
// the kind of object.
class ToolButtonDrag : public QObject {
public:
    ToolButtonDrag(QWidget& button, QString kind);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& button_;
    QString kind_;
    QPoint pressed_;
    bool armed_ = false;
};
