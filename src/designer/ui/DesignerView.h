#pragma once

#include "DesignerEditor.h"
#include "DesignerScene.h"

#include <QGraphicsView>
#include <optional>

// The canvas: shows the scene at a zoom, with millimetre rulers and the grid,
// and turns the pointer into editing steps: a click selects (Ctrl adds or
// takes away), a drag moves the selection or resizes by a handle or a band by
// its lower edge, one undo step per drag, snapped to the grid unless Alt is
// held; a drag from empty space selects what its rectangle holds. A column
// of the data panel dropped on a band becomes a text showing it. With an
// insert tool chosen, a click in a band puts a new object there.
class DesignerView : public QGraphicsView {
    Q_OBJECT

public:
    DesignerView(DesignerEditor& editor, DesignerScene& scene, QWidget* parent = nullptr);

    // The kind of object the next click inserts ("Text", "Line", "Shape",
    // "Picture", "Chart"); empty: none. A tool dragged from its button and
    // dropped on a band inserts one there as well.
    void SetInsertTool(const QString& kind);
    const QString& InsertTool() const { return insertTool_; }

    // 1: the sheet at its real size on a screen of the system's resolution.
    double Zoom() const { return zoom_; }
    void SetZoom(double zoom);
    void FitWidth();
    void FitPage();

    // Ruler thickness in pixels, over the top and the left of the viewport.
    static constexpr int RulerSize = 18;

signals:
    void InsertToolDone();
    void ZoomChanged(double zoom);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // A column of the data panel dropped on a band becomes a text bound to it,
    // on a chart its category or a series; a tool dropped inserts its object.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    enum class TDrag { None, Move, Resize, BandHeight, Rubber };

    // The handle under a point of the scene: 0–7 clockwise from the top left.
    std::optional<int> HandleAt(QPointF point) const;
    QList<QRectF> Handles(const QRectF& box) const;
    // Millimetres per viewport pixel.
    double MmPerPixel() const;
    double Snap(double mm, bool free) const;
    void Insert(const QString& kind, QPointF point, bool free);
    void DrawRulers(QPainter& painter);

    DesignerEditor& editor_;
    DesignerScene& scene_;
    QString insertTool_;
    double zoom_ = 1;

    TDrag drag_ = TDrag::None;
    int gesture_ = 0;
    QPointF pressed_;             // where the drag began, on the scene
    QPointF moved_;               // how far the selection has been moved in this drag
    QRectF startBox_;             // the resized object's box when the drag began, in its band
    TXmlNode* dragged_ = nullptr; // the object or band resized
    int handle_ = 0;
    double startHeight_ = 0;
    QRectF rubber_;
};
