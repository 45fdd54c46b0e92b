#pragma once

#include <QString>
#include <QStringView>

// A regular expression (without anchors) of every text that a Qt date-time
// pattern such as "yyyy-MM-dd HH'h'" formats a moment into; a '/' the
// pattern writes stands as `slash`.
QString DateFormatPattern(QStringView format, QChar slash);
