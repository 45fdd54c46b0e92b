#include "PagedOutput.h"

#include "PageRenderer.h"
#include "ReportError.h"

#include <QPainter>

QPageLayout PageLayoutOf(const TReportPage& page)
{
    const QSizeF portrait(std::min(page.size.width(), page.size.height()),
                          std::max(page.size.width(), page.size.height()));
    const auto orientation =
        page.size.width() > page.size.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       orientation, QMarginsF());
}

void PaintPages(QPagedPaintDevice& device, const TPreparedReport& report, qsizetype first,
                qsizetype last, const QString& deviceName)
{
    if (first < 0 || first > last || last >= report.pages.size())
        throw ReportError(QStringLiteral("there are no pages to put on %1").arg(deviceName));
    // The first page's layout must be set before painting begins, the others before newPage.
    device.setPageLayout(PageLayoutOf(report.pages[first]));
    QPainter painter;
    if (!painter.begin(&device))
        throw ReportError(QStringLiteral("cannot start output on %1").arg(deviceName));
    const double pixelsPerMm = device.logicalDpiX() / 25.4;
    for (qsizetype page = first; page <= last; ++page) {
        if (page > first) {
            device.setPageLayout(PageLayoutOf(report.pages[page]));
            if (!device.newPage())
                throw ReportError(QStringLiteral("cannot start a new page on %1").arg(deviceName));
        }
        PaintPage(painter, report.pages[page], QPointF(), pixelsPerMm);
    }
    if (!painter.end())
        throw ReportError(QStringLiteral("cannot finish output on %1").arg(deviceName));
}
