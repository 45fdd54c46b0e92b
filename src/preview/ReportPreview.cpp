#include "ReportPreview.h"

#include "PageRenderer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr int Gap = 10;         // pixels around and between pages
constexpr int ScrollStep = 40;  // pixels per wheel notch and arrow key
constexpr int WheelNotch = 120; // angle delta of one notch
const QColor PaperShadow(0, 0, 0, 70);

} // namespace

TReportPreview::TReportPreview(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    verticalScrollBar()->setSingleStep(ScrollStep);
    horizontalScrollBar()->setSingleStep(ScrollStep);
}

bool TReportPreview::LoadPreparedReport(const QString& fileName)
{
    if (!report_.LoadPreparedReport(fileName))
        return false;
    match_.reset();
    pageIndex_ = 0;
    UpdateLayout();
    SetPageNo(1);
    return true;
}

double TReportPreview::PixelsPerMm() const
{
    return zoom_ * logicalDpiX() / 25.4;
}

void TReportPreview::UpdateLayout()
{
    const auto& pages = report_.Prepared().pages;
    const double scale = PixelsPerMm();
    pageTops_.clear();
    double top = Gap;
    double widest = 0;
    for (const TReportPage& page : pages) {
        pageTops_.push_back(top);
        top += page.size.height() * scale + Gap;
        widest = std::max(widest, page.size.width() * scale);
    }
    contentWidth_ = widest + 2 * Gap;
    const QSize area = viewport()->size();
    scrolling_ = true;
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(std::ceil(top)) - area.height()));
    verticalScrollBar()->setPageStep(area.height());
    horizontalScrollBar()->setRange(
        0, std::max(0, static_cast<int>(std::ceil(contentWidth_)) - area.width()));
    horizontalScrollBar()->setPageStep(area.width());
    scrolling_ = false;
    viewport()->update();
}

QRectF TReportPreview::PageRect(int index) const
{
    const TReportPage& page = report_.Prepared().pages[index];
    const QSizeF size = PageSizeInPixels(page, PixelsPerMm());
    const double width = std::max<double>(contentWidth_, viewport()->width());
    const double left = std::round((width - size.width()) / 2) - horizontalScrollBar()->value();
    const double top = pageTops_[index] - verticalScrollBar()->value();
    return QRectF(QPointF(left, std::round(top)), size);
}

int TReportPreview::PageAt(double contentY) const
{
    const auto after = std::upper_bound(pageTops_.begin(), pageTops_.end(), contentY);
    return std::max(0, static_cast<int>(after - pageTops_.begin()) - 1);
}

void TReportPreview::SetPageIndex(int index)
{
    pageIndex_ = index;
    emit PageChanged(PageNo());
}

void TReportPreview::SetPageNo(int pageNo)
{
    if (PageCount() == 0)
        return;
    const int index = std::clamp(pageNo, 1, PageCount()) - 1;
    scrolling_ = true;
    verticalScrollBar()->setValue(static_cast<int>(pageTops_[index]) - Gap);
    scrolling_ = false;
    SetPageIndex(index);
}

void TReportPreview::SetZoom(double zoom)
{
    mode_ = ZoomMode::Factor;
    ApplyZoom(zoom);
}

void TReportPreview::SetZoomMode(ZoomMode mode)
{
    mode_ = mode;
    FitZoomToMode();
}

void TReportPreview::FitZoomToMode()
{
    if (mode_ == ZoomMode::Factor || PageCount() == 0)
        return;
    const QSizeF page = report_.Prepared().pages[pageIndex_].size * (logicalDpiX() / 25.4);
    // The scroll bars' room is kept free so that fitting does not make them appear.
    const double width =
        viewport()->width() - 2 * Gap -
        (verticalScrollBar()->isVisible() ? 0 : verticalScrollBar()->sizeHint().width());
    const double byWidth = width / page.width();
    const double byHeight = (viewport()->height() - 2 * Gap) / page.height();
    ApplyZoom(mode_ == ZoomMode::PageWidth ? byWidth : std::min(byWidth, byHeight));
}

void TReportPreview::ApplyZoom(double zoom)
{
    zoom = std::clamp(zoom, MinimumZoom, MaximumZoom);
    if (zoom == zoom_)
        return;
    // The spot at the top of the window stays there.
    const int index = pageTops_.empty() ? 0 : PageAt(verticalScrollBar()->value() + Gap);
    const double into =
        pageTops_.empty() ? 0
                          : (verticalScrollBar()->value() + Gap - pageTops_[index]) / PixelsPerMm();
    zoom_ = zoom;
    UpdateLayout();
    if (!pageTops_.empty()) {
        scrolling_ = true;
        verticalScrollBar()->setValue(
            static_cast<int>(std::lround(pageTops_[index] + into * PixelsPerMm() - Gap)));
        scrolling_ = false;
    }
    emit ZoomChanged(zoom_);
}

void TReportPreview::MouseWheel(const QPoint& angleDelta, bool zoom)
{
    if (zoom) {
        SetZoom(zoom_ + ZoomStep * angleDelta.y() / WheelNotch);
        return;
    }
    verticalScrollBar()->setValue(verticalScrollBar()->value() -
                                  angleDelta.y() * ScrollStep / WheelNotch);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() -
                                    angleDelta.x() * ScrollStep / WheelNotch);
}

TReportPreview::FindResult TReportPreview::Find(const QString& text,
                                                Qt::CaseSensitivity sensitivity)
{
    const bool sameSearch = text == searchText_ && sensitivity == searchSensitivity_;
    const TTextPosition from = sameSearch && match_ && match_->start.page == pageIndex_
                                   ? match_->Next()
                                   : TTextPosition{pageIndex_, 0, 0};
    searchText_ = text;
    searchSensitivity_ = sensitivity;
    FindResult result = FindResult::Found;
    match_ = FindText(report_.Prepared(), text, sensitivity, from);
    if (!match_ && from != TTextPosition{}) {
        match_ = FindText(report_.Prepared(), text, sensitivity);
        result = FindResult::FoundFromStart;
    }
    if (match_)
        ShowMatch();
    else
        result = FindResult::NotFound;
    viewport()->update();
    return result;
}

void TReportPreview::ShowMatch()
{
    const int index = static_cast<int>(match_->start.page);
    const auto& object = report_.Prepared().pages[index].objects[match_->start.object];
    const QRectF bounds = std::get<TTextObject>(object).bounds;
    const double scale = PixelsPerMm();
    const double top = pageTops_[index] + bounds.top() * scale;
    const double bottom = pageTops_[index] + bounds.bottom() * scale;
    QScrollBar* bar = verticalScrollBar();
    scrolling_ = true;
    if (top < bar->value() || bottom > bar->value() + viewport()->height())
        bar->setValue(static_cast<int>(top) - viewport()->height() / 3);
    const QRectF page = PageRect(index);
    const double left = page.left() + bounds.left() * scale;
    const double right = page.left() + bounds.right() * scale;
    if (left < 0 || right > viewport()->width())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + static_cast<int>(left) -
                                        Gap);
    scrolling_ = false;
    SetPageIndex(index);
}

void TReportPreview::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const double scale = PixelsPerMm();
    for (int index = 0; index < PageCount(); ++index) {
        const QRectF paper = PageRect(index);
        if (paper.top() > dirty.bottom())
            break;
        if (paper.bottom() < dirty.top())
            continue;
        painter.fillRect(paper.translated(3, 3), PaperShadow);
        painter.fillRect(paper, Qt::white);
        const qsizetype highlighted =
            match_ && match_->start.page == index ? match_->start.object : -1;
        PaintPage(painter, report_.Prepared().pages[index], paper.topLeft(), scale, highlighted);
    }
}

void TReportPreview::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateLayout();
    FitZoomToMode();
}

void TReportPreview::wheelEvent(QWheelEvent* event)
{
    MouseWheel(event->angleDelta(), event->modifiers() & Qt::ControlModifier);
    event->accept();
}

void TReportPreview::scrollContentsBy(int, int)
{
    viewport()->update();
    if (scrolling_ || pageTops_.empty())
        return;
    const int index = PageAt(verticalScrollBar()->value() + viewport()->height() / 2.0);
    if (index != pageIndex_)
        SetPageIndex(index);
}
