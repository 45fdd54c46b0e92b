/*
 * Shows the scene at a scale where one scene unit is a millimetre and turns the pointer into edits
 * pushed to the editor. A left press picks one gesture: inserting with the chosen tool, resizing
 * by a handle of the one selected object, moving the selected objects, dragging a band's lower
 * edge, or drawing a rubber band to select; the commands pushed while the pointer moves carry the
 * gesture made at the press, and release ends it. Dropped tool kinds insert objects, and dropped
 * data columns insert bound texts or bind a chart. The foreground adds the grid, the handles, the
 * rubber band and the rulers.
 */
#include "DesignerView.h"

#include "DataPanel.h"
#include "EditCommand.h"
#include "TemplateSchema.h"
#include "ToolButtonDrag.h"

#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace {

// Side of a resize handle in pixels, the same at any zoom.
constexpr double HandlePixels = 7;
// How near a band's lower edge the pointer must be to drag it, in pixels.
constexpr double EdgePixels = 4;
// How near another object must be, across, for a dragged one to snap to its edges.
constexpr double NeighbourMm = 10;

QSizeF DefaultSize(const QString& kind)
{
    // A line's box has no height.
    if (kind == u"Line")
        return {30, 0};
    if (kind == u"Text")
        return {30, 6};
    if (kind == u"Chart")
        return {90, 40};
    return {20, 15};
}

TXmlNode::Ptr NewObject(const QString& kind, const QRectF& rect)
{
    TXmlNode::Ptr object = TXmlNode::Element(kind);
    // The box becomes whatever attributes ObjectRectAttributes gives for this kind.
    for (const auto& [name, value] : ObjectRectAttributes(*object, rect))
        object->SetAttribute(name, value);
    // Its category and series come from columns dropped on it.
    if (kind == u"Chart")
        object->SetAttribute(QStringLiteral("Type"), QStringLiteral("Bar"));
    return object;
}

} // namespace

DesignerView::DesignerView(DesignerEditor& editor, DesignerScene& scene, QWidget* parent)
    : QGraphicsView(&scene, parent), editor_(editor), scene_(scene)
{
    setRenderHint(QPainter::Antialiasing);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
    setMouseTracking(true);
    setAcceptDrops(true);
    SetZoom(1);
    connect(&editor_, &DesignerEditor::Changed, viewport(), qOverload<>(&QWidget::update));
}

void DesignerView::SetInsertTool(const QString& kind)
{
    insertTool_ = kind;
    viewport()->setCursor(kind.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor);
}

void DesignerView::SetZoom(double zoom)
{
    // Pixels per mm is dpi / 25.4 × zoom: at 96 dpi and zoom 1 a millimetre is about 3.78 pixels.
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    const double pixelsPerMm = logicalDpiX() / 25.4 * zoom_;
    setTransform(QTransform::fromScale(pixelsPerMm, pixelsPerMm));
    emit ZoomChanged(zoom_);
}

void DesignerView::FitWidth()
{
    const QList<QRectF> sheets = scene_.Sheets();
    if (sheets.isEmpty())
        return;
    // The viewport's width less both frames and 20 pixels, divided by the sheet's width in pixels
    // at zoom 1: 800 − 2 − 20 = 778 pixels over an A4 sheet's 793.7 gives zoom 0.98.
    const double pixels = viewport()->width() - 2 * frameWidth() - 20;
    SetZoom(pixels / (sheets.first().width() * logicalDpiX() / 25.4));
    centerOn(sheets.first().center().x(), sheets.first().top());
}

void DesignerView::FitPage()
{
    const QList<QRectF> sheets = scene_.Sheets();
    if (sheets.isEmpty())
        return;
    const double perMm = logicalDpiX() / 25.4;
    // The smaller ratio, so the whole sheet fits both across and down.
    SetZoom(std::min((viewport()->width() - 20) / (sheets.first().width() * perMm),
                     (viewport()->height() - 20) / (sheets.first().height() * perMm)));
    centerOn(sheets.first().center());
}

double DesignerView::MmPerPixel() const
{
    // m11 is the scale along x in pixels per mm; SetZoom scales both axes alike.
    return 1 / transform().m11();
}

double DesignerView::Snap(double mm, bool free) const
{
    return free ? mm : editor_.Snapped(mm);
}

QList<QRectF> DesignerView::Handles(const QRectF& box) const
{
    // Eight handles of fixed pixel size, clockwise from the top left: 0 top left, 2 top right, 4
    // bottom right, 6 bottom left, the odd ones at the middles of the sides between.
    const double size = HandlePixels * MmPerPixel();
    const QPointF points[] = {box.topLeft(),     QPointF(box.center().x(), box.top()),
                              box.topRight(),    QPointF(box.right(), box.center().y()),
                              box.bottomRight(), QPointF(box.center().x(), box.bottom()),
                              box.bottomLeft(),  QPointF(box.left(), box.center().y())};
    QList<QRectF> handles;
    for (const QPointF& point : points)
        handles << QRectF(point - QPointF(size / 2, size / 2), QSizeF(size, size));
    return handles;
}

std::optional<int> DesignerView::HandleAt(QPointF point) const
{
    // Handles exist only for a single unlocked selected object.
    if (editor_.Selection().size() != 1 || IsLocked(*editor_.Selection().front()))
        return std::nullopt;
    const QList<QRectF> handles = Handles(scene_.ObjectBox(*editor_.Selection().front()));
    for (int i = 0; i < handles.size(); ++i) {
        if (handles[i].contains(point))
            return i;
    }
    return std::nullopt;
}

void DesignerView::Insert(const QString& kind, QPointF point, bool free)
{
    TXmlNode* band = scene_.BandAt(point);
    // A point outside every band inserts nothing, and the tool stays chosen.
    if (!band)
        return;
    const QPointF origin = scene_.BandOrigin(*band);
    // The point is made relative to the band before snapping, so the grid counts from the band's
    // corner.
    const QPointF at(Snap(point.x() - origin.x(), free), Snap(point.y() - origin.y(), free));
    TXmlNode::Ptr object = NewObject(kind, QRectF(at, DefaultSize(kind)));
    // Kept before the pointer goes into the command, to select the new object after.
    TXmlNode* inserted = object.get();
    editor_.Push(InsertElements(editor_.Document(), *band, {object}));
    editor_.Select({inserted});
    // A tool inserts once; the arrow returns and listeners are told.
    SetInsertTool({});
    emit InsertToolDone();
}

namespace {

bool Droppable(const QMimeData& data)
{
    return data.hasFormat(FieldMimeType) || data.hasFormat(ObjectMimeType);
}

} // namespace

void DesignerView::dragEnterEvent(QDragEnterEvent* event)
{
    if (Droppable(*event->mimeData()))
        event->acceptProposedAction();
}

void DesignerView::dragMoveEvent(QDragMoveEvent* event)
{
    // A drop is offered only above a band; elsewhere the drag is refused.
    const bool onBand = scene_.BandAt(mapToScene(event->position().toPoint())) != nullptr;
    if (Droppable(*event->mimeData()) && onBand)
        event->acceptProposedAction();
    else
        event->ignore();
}

void DesignerView::dropEvent(QDropEvent* event)
{
    if (event->mimeData()->hasFormat(ObjectMimeType)) {
        // The payload is the kind to insert; Alt places it off the grid.
        Insert(QString::fromUtf8(event->mimeData()->data(ObjectMimeType)),
               mapToScene(event->position().toPoint()),
               event->modifiers().testFlag(Qt::AltModifier));
        event->acceptProposedAction();
        return;
    }
    const QStringList field =
        QString::fromUtf8(event->mimeData()->data(FieldMimeType)).split(u'\n');
    const QPointF point = mapToScene(event->position().toPoint());
    TXmlNode* band = scene_.BandAt(point);
    // A field payload must have its four lines: data set, placeholder, column, number flag.
    if (field.size() != 4 || !band) {
        event->ignore();
        return;
    }
    // A column dropped on a chart binds to the chart instead of making a text; "1" on the fourth
    // line marks a number.
    if (TXmlNode* chart = scene_.ObjectAt(point); chart && chart->IsElement(u"Chart")) {
        editor_.Push(BindChartColumn(editor_.Document(), *chart, field[2], field[3] == u"1"));
        editor_.Select({chart});
        event->acceptProposedAction();
        return;
    }
    const bool free = event->modifiers().testFlag(Qt::AltModifier);
    const QPointF origin = scene_.BandOrigin(*band);
    const QPointF at(Snap(point.x() - origin.x(), free), Snap(point.y() - origin.y(), free));
    // The texts before the insert are kept so the one the command added can be found; each new
    // text is selected in turn, leaving the last found selected.
    const std::vector<TXmlNode*> before = band->ChildElements(u"Text");
    editor_.Push(InsertBoundText(editor_.Document(), *band,
                                 QRectF(at, DefaultSize(QStringLiteral("Text"))), field[1],
                                 field[0]));
    for (TXmlNode* text : band->ChildElements(u"Text")) {
        if (std::ranges::find(before, text) == before.end())
            editor_.Select({text});
    }
    editor_.SetCurrentBand(band);
    event->acceptProposedAction();
}

void DesignerView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const QPointF point = mapToScene(event->position().toPoint());
    const bool free = event->modifiers() & Qt::AltModifier;
    const bool adding = event->modifiers() & Qt::ControlModifier;
    // The press point, the move pushed so far and a fresh gesture for the commands this drag
    // pushes.
    pressed_ = point;
    moved_ = {};
    gesture_ = NewGesture();
    if (!insertTool_.isEmpty()) {
        Insert(insertTool_, point, free);
        return;
    }
    // Handles are tested before objects, so a handle lying over another object still resizes.
    if (const std::optional<int> handle = HandleAt(point)) {
        drag_ = TDrag::Resize;
        dragged_ = editor_.Selection().front();
        handle_ = *handle;
        startBox_ = ObjectRect(*dragged_);
        return;
    }
    // Any point of a band makes it current; a hit object then makes its own band current.
    editor_.SetCurrentBand(scene_.BandAt(point));
    if (TXmlNode* object = scene_.ObjectAt(point)) {
        editor_.SetCurrentBand(object->Parent());
        QList<TXmlNode*> selection = editor_.Selection();
        // Ctrl toggles the object; without Ctrl, a press on an object already selected keeps the
        // whole selection so all of it can move.
        if (adding) {
            if (!selection.removeOne(object))
                selection << object;
        } else if (!selection.contains(object)) {
            selection = {object};
        }
        editor_.Select(selection);
        // When Ctrl took the object out of the selection, nothing is dragged.
        drag_ = selection.contains(object) ? TDrag::Move : TDrag::None;
        dragged_ = object;
        startBox_ = ObjectRect(*object);
        return;
    }
    // Reached only where no handle or object is hit; 4 pixels become millimetres at the current
    // zoom.
    if (TXmlNode* band = scene_.BandEdgeAt(point, EdgePixels * MmPerPixel())) {
        drag_ = TDrag::BandHeight;
        dragged_ = band;
        startHeight_ = BandHeight(*band);
        return;
    }
    // Empty space clears the selection unless Ctrl keeps it, and a rubber band starts at the
    // press.
    if (!adding)
        editor_.Select({});
    drag_ = TDrag::Rubber;
    rubber_ = QRectF(point, point);
}

void DesignerView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = mapToScene(event->position().toPoint());
    const bool free = event->modifiers() & Qt::AltModifier;
    // The pointer's move since the press, in mm, unsnapped.
    const QPointF raw = point - pressed_;
    switch (drag_) {
    case TDrag::None:
        // The resize cursor shows over a band edge no object covers.
        if (scene_.BandEdgeAt(point, EdgePixels * MmPerPixel()) && !scene_.ObjectAt(point))
            viewport()->setCursor(Qt::SizeVerCursor);
        else if (insertTool_.isEmpty())
            viewport()->setCursor(Qt::ArrowCursor);
        break;
    case TDrag::Move: {
        // A locked object taken by the pointer stays; others selected with one move without it.
        if (IsLocked(*dragged_))
            break;
        // The object taken by the pointer lands on an edge of another object
        // near it, else on the grid; the others keep their distance.
        const QRectF box = startBox_.translated(raw);
        // across gathers the left and right edges of objects within 10 mm of the box vertically;
        // down gathers the top and bottom edges of those within 10 mm horizontally. Selected
        // objects move too, so they are skipped.
        std::vector<std::pair<double, double>> across;
        std::vector<std::pair<double, double>> down;
        for (const TXmlNode* other : dragged_->Parent()->ChildElements()) {
            if (!IsObjectElement(*other) || editor_.Selection().contains(other))
                continue;
            // Only objects beside it, not those across the band.
            const QRectF edges = ObjectRect(*other);
            if (edges.top() - NeighbourMm <= box.bottom() &&
                box.top() <= edges.bottom() + NeighbourMm)
                across.emplace_back(edges.left(), edges.right());
            if (edges.left() - NeighbourMm <= box.right() &&
                box.left() <= edges.right() + NeighbourMm)
                down.emplace_back(edges.top(), edges.bottom());
        }
        const double reach = EdgePixels * MmPerPixel();
        // EdgeSnap's result is added to the box's near edge; Alt turns this off along with the
        // grid.
        const std::optional<double> alongX =
            free ? std::nullopt : EdgeSnap(box.left(), box.right(), across, reach);
        const std::optional<double> alongY =
            free ? std::nullopt : EdgeSnap(box.top(), box.bottom(), down, reach);
        // Each axis snaps on its own: to a neighbour's edge when one is in reach, else to the
        // grid.
        const QPointF target(alongX ? box.left() + *alongX : Snap(box.left(), free),
                             alongY ? box.top() + *alongY : Snap(box.top(), free));
        // moved counts from the press; only the change since the last push is sent, so after (2,
        // 0) a move to (3, 0) pushes (1, 0).
        const QPointF moved = target - startBox_.topLeft();
        if (moved != moved_) {
            // Locked selected objects are left out of the move.
            editor_.Push(MoveObjects(editor_.Document(), Unlocked(editor_.Selection()),
                                     moved - moved_, gesture_));
            moved_ = moved;
        }
        break;
    }
    case TDrag::Resize: {
        QRectF box = startBox_;
        // Handles 0, 6 and 7 move the left edge and 2, 3 and 4 the right; 0 to 2 move the top and
        // 4 to 6 the bottom. So 1 and 5 change only the height, 3 and 7 only the width.
        const double x = Snap(
            ((handle_ == 0 || handle_ == 6 || handle_ == 7) ? box.left() : box.right()) + raw.x(),
            free);
        const double y = Snap(((handle_ <= 2) ? box.top() : box.bottom()) + raw.y(), free);
        if (handle_ == 0 || handle_ == 6 || handle_ == 7)
            box.setLeft(x);
        if (handle_ == 2 || handle_ == 3 || handle_ == 4)
            box.setRight(x);
        if (handle_ <= 2)
            box.setTop(y);
        if (handle_ >= 4 && handle_ <= 6)
            box.setBottom(y);
        // normalized lets a drag past the opposite edge flip the box instead of giving it a
        // negative size.
        box = box.normalized();
        if (box != ObjectRect(*dragged_))
            editor_.Push(SetObjectRects(editor_.Document(), {{dragged_, box}}, gesture_));
        break;
    }
    case TDrag::BandHeight: {
        // The height never goes below zero.
        const double height = std::max(0.0, Snap(startHeight_ + raw.y(), free));
        if (height != BandHeight(*dragged_))
            editor_.Push(SetBandHeight(editor_.Document(), *dragged_, height, gesture_));
        break;
    }
    case TDrag::Rubber:
        // From the press to the pointer, normalized for drags up or to the left.
        rubber_ = QRectF(pressed_, point).normalized();
        viewport()->update();
        break;
    }
}

void DesignerView::mouseReleaseEvent(QMouseEvent* event)
{
    // A click that moved nothing on one of several selected objects selects it alone.
    if (drag_ == TDrag::Move && moved_.isNull() && !(event->modifiers() & Qt::ControlModifier))
        editor_.Select({dragged_});
    if (drag_ == TDrag::Rubber) {
        QList<TXmlNode*> selection =
            event->modifiers() & Qt::ControlModifier ? editor_.Selection() : QList<TXmlNode*>{};
        for (TXmlNode* object : scene_.ObjectsIn(rubber_)) {
            if (!selection.contains(object))
                selection << object;
        }
        editor_.Select(selection);
        rubber_ = {};
        viewport()->update();
    }
    // Each gesture ends on release, whatever it was.
    drag_ = TDrag::None;
    dragged_ = nullptr;
    QGraphicsView::mouseReleaseEvent(event);
}

void DesignerView::wheelEvent(QWheelEvent* event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // A wheel notch of 120 multiplies the zoom by 1.0015^120, about 1.20.
    SetZoom(zoom_ * std::pow(1.0015, event->angleDelta().y()));
    event->accept();
}

void DesignerView::drawForeground(QPainter* painter, const QRectF& rect)
{
    // The grid's points, over the bands, where they are far enough apart to see.
    const double step = editor_.GridStep();
    // The points are drawn only when they are at least 6 pixels apart: a 1 mm grid at 96 dpi needs
    // a zoom of about 1.59.
    if (editor_.GridOn() && step / MmPerPixel() >= 6) {
        painter->setPen(QPen(QColor(0, 0, 0, 50), 0));
        for (const QRectF& sheet : scene_.Sheets()) {
            const QRectF area = sheet.intersected(rect);
            // Starts at the first grid point inside the area to draw, counted from the sheet's
            // corner.
            for (double x = sheet.left() + std::ceil((area.left() - sheet.left()) / step) * step;
                 x <= area.right(); x += step) {
                for (double y = sheet.top() + std::ceil((area.top() - sheet.top()) / step) * step;
                     y <= area.bottom(); y += step)
                    painter->drawPoint(QPointF(x, y));
            }
        }
    }
    if (editor_.Selection().size() == 1) {
        // A locked object's handles are grey: they take no drag.
        const bool locked = IsLocked(*editor_.Selection().front());
        painter->setPen(QPen(locked ? QColor(0x90, 0x90, 0x90) : QColor(0x1e, 0x6f, 0xd9), 0));
        painter->setBrush(locked ? QColor(0xd0, 0xd0, 0xd0) : QColor(Qt::white));
        for (const QRectF& handle : Handles(scene_.ObjectBox(*editor_.Selection().front())))
            painter->drawRect(handle);
    }
    if (!rubber_.isNull()) {
        painter->setPen(QPen(QColor(0x1e, 0x6f, 0xd9), 0, Qt::DashLine));
        painter->setBrush(QColor(0x1e, 0x6f, 0xd9, 30));
        painter->drawRect(rubber_);
    }
    painter->save();
    // Rulers are in viewport pixels, so the scene's transform is dropped here and restored after.
    painter->resetTransform();
    DrawRulers(*painter);
    painter->restore();
}

void DesignerView::DrawRulers(QPainter& painter)
{
    // Drawn in the viewport's corner strips, measured from the first sheet's
    // top left corner, in millimetres.
    const QPoint origin = mapFromScene(QPointF(0, 0));
    const double perMm = 1 / MmPerPixel();
    const QRect area = viewport()->rect();
    painter.fillRect(QRect(0, 0, area.width(), RulerSize), QColor(0xf0, 0xf0, 0xf0));
    painter.fillRect(QRect(0, 0, RulerSize, area.height()), QColor(0xf0, 0xf0, 0xf0));
    painter.setPen(QColor(0x60, 0x60, 0x60));
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    // At 96 dpi and zoom 1 (3.78 pixels per mm) labels fall every 10 mm, as 37.8 ≥ 30, and ticks
    // every 5 mm, as 18.9 ≥ 4.
    const int labelEvery = perMm * 10 >= 30 ? 10 : perMm * 50 >= 30 ? 50 : 100;
    const int tickEvery = perMm >= 4 ? 1 : perMm * 5 >= 4 ? 5 : 10;
    // Every tick from the strip's start to its end: `at` maps millimetres to pixels.
    const auto ticks = [&](int start, int length, auto&& draw) {
        // The first tick at or before the ruler's inner edge, in mm from the origin; it is
        // negative when the origin lies past that edge.
        const int first = static_cast<int>(std::floor((RulerSize - start) / perMm / tickEvery));
        for (int mm = first * tickEvery; start + mm * perMm <= length; mm += tickEvery) {
            const int at = start + static_cast<int>(std::lround(mm * perMm));
            // Ticks under the corner strip are skipped; labelled ones are full height, every fifth
            // mm half, the rest 4 pixels.
            if (at >= RulerSize)
                draw(mm, at, mm % labelEvery == 0 ? RulerSize : mm % 5 == 0 ? RulerSize / 2 : 4);
        }
    };
    ticks(origin.x(), area.width(), [&](int mm, int x, int size) {
        painter.drawLine(x, RulerSize - size, x, RulerSize);
        if (mm % labelEvery == 0)
            painter.drawText(x + 2, 9, QString::number(mm));
    });
    ticks(origin.y(), area.height(), [&](int mm, int y, int size) {
        painter.drawLine(RulerSize - size, y, RulerSize, y);
        if (mm % labelEvery == 0)
            painter.drawText(1, y + 10, QString::number(mm));
    });
}
