#pragma once

#include "Report.h"
#include "TextSearch.h"

#include <QAbstractScrollArea>
#include <optional>
#include <vector>

// The pages of a report one below the other, scrolled, zoomed and searched.
// Pages are numbered from 1 here, as the user counts them.
class TReportPreview : public QAbstractScrollArea {
    Q_OBJECT

public:
    enum class ZoomMode { Factor, PageWidth, WholePage };

    static constexpr double MinimumZoom = 0.1;
    static constexpr double MaximumZoom = 10;
    static constexpr double ZoomStep = 0.25;

    explicit TReportPreview(QWidget* parent = nullptr);

    // False when the file cannot be shown; the reasons are in Report().Errors().
    bool LoadPreparedReport(const QString& fileName);
    TReport& Report() { return report_; }
    const TReport& Report() const { return report_; }

    int PageCount() const { return static_cast<int>(report_.Prepared().pages.size()); }
    int PageNo() const { return pageIndex_ + 1; }
    // Kept within 1 ... PageCount().
    void SetPageNo(int pageNo);
    void First() { SetPageNo(1); }
    void Prior() { SetPageNo(PageNo() - 1); }
    void Next() { SetPageNo(PageNo() + 1); }
    void Last() { SetPageNo(PageCount()); }

    // 1.0 shows the paper at its real size; kept within the limits above.
    double Zoom() const { return zoom_; }
    void SetZoom(double zoom);
    ZoomMode Mode() const { return mode_; }
    // PageWidth and WholePage follow the window's size until a factor is set.
    void SetZoomMode(ZoomMode mode);

    // A wheel turn scrolls, or zooms one step per notch when `zoom` is set.
    void MouseWheel(const QPoint& angleDelta, bool zoom);

    enum class FindResult { Found, FoundFromStart, NotFound };

    // Finds the next match and shows its page with the text marked. The search
    // goes on after the current match, or from the top of the current page when
    // the user went to another one, and past the last page starts over at the
    // first, which the result tells.
    FindResult Find(const QString& text, Qt::CaseSensitivity sensitivity);
    const std::optional<TTextMatch>& CurrentMatch() const { return match_; }

signals:
    void PageChanged(int pageNo);
    // Whatever changed it: a factor, a mode, the window's size with a mode.
    void ZoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double PixelsPerMm() const;
    QRectF PageRect(int index) const; // in viewport coordinates
    void UpdateLayout();
    void ApplyZoom(double zoom);
    void FitZoomToMode();
    void ShowMatch();
    int PageAt(double contentY) const;
    void SetPageIndex(int index);

    TReport report_;
    double zoom_ = 1;
    ZoomMode mode_ = ZoomMode::Factor;
    int pageIndex_ = 0;
    std::vector<double> pageTops_; // content coordinates, at the current zoom
    double contentWidth_ = 0;
    bool scrolling_ = false; // a programmatic scroll, which leaves the page number alone

    QString searchText_;
    Qt::CaseSensitivity searchSensitivity_ = Qt::CaseInsensitive;
    std::optional<TTextMatch> match_;
};
