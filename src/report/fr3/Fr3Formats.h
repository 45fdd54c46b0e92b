#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The engine's display formats in the formats of our templates ("#,##0.00",
// "dd.MM.yyyy"); nothing where ours cannot say the same.

// Delphi's number formats: Format's "%2.2n", "%2.2f", "%d", "%g", "%m", or a
// FormatFloat pattern such as "#,##0.00". An empty result: the value as it is.
std::optional<QString> Fr3NumberFormat(QStringView format);

// Delphi's date and time patterns ("dd.mm.yyyy hh:nn", "d mmmm yyyy",
// quoted literals) in Qt's.
std::optional<QString> Fr3DateTimeFormat(QStringView format);

// A memo's DisplayFormat.Kind ("fkText", "fkNumeric", "fkDateTime",
// "fkBoolean") with its FormatStr; an empty result for text.
std::optional<QString> Fr3DisplayFormat(QStringView kind, QStringView format);
