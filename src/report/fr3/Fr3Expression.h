#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// The engine's expressions in the syntax of our templates: data set fields
// (`<Q."UNIT">`, `Q."UNIT"`) and variables (`<Name>`) by their names,
// `Page#` and its kind without the mark, totals without their band and
// flags. `problems` names what has no counterpart here, one item each.
struct TFr3Translation {
    QString text;
    QStringList problems;
};

TFr3Translation TranslateFr3Expression(QStringView expression);

// A memo's text: each expression between `open` and `close` becomes one of
// ours in square brackets, followed by `:format` when a format is given;
// the text around them stays as written.
TFr3Translation TranslateFr3Text(QStringView text, QStringView open, QStringView close,
                                 const QString& format);

// The field or variable an expression names, when it is nothing else:
// `<Q."UNIT">`, `Q."UNIT"`, `<Shift>`, `Shift`.
std::optional<QString> Fr3ReferencedName(QStringView expression);
