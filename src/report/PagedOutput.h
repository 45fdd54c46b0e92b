#pragma once

#include "ReportObjects.h"

#include <QPageLayout>
#include <QPagedPaintDevice>

// The paper layout of a report page: its own size, no margins, so that the
// device's origin is the paper's corner.
QPageLayout PageLayoutOf(const TReportPage& page);

// Paints pages first to last (indexes from 0) onto a printer or PDF writer,
// one sheet each, at the device's resolution. Throws ReportError when the
// device cannot be painted on or the range holds no page; `deviceName` names it in the message.
void PaintPages(QPagedPaintDevice& device, const TPreparedReport& report, qsizetype first,
                qsizetype last, const QString& deviceName);
