#pragma once

#include "TemplateDocument.h"
#include "XmlNode.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// A column of a data set as its query gives it.
struct TColumnInfo {
    QString name;
    bool number = false;
};

// The columns of a data set, where they are known (its query was run);
// nothing where they are not, and the names it would give are not checked.
using TColumnsLookup = std::function<std::optional<QList<TColumnInfo>>(const QString& dataSet)>;

// What the engine would refuse or misprint, and the element it is about
// (null when the fault has no element, as a text that is no XML).
struct TCheckEntry {
    const TXmlNode* element = nullptr;
    QString message;
};

// The engine's reader reads the document; then every text's placeholders and
// condition are evaluated by the engine's expressions against the names the
// band has, and every object is held against its band and the page.
QList<TCheckEntry> CheckTemplate(const TTemplateDocument& document,
                                 const TColumnsLookup& columns = {});

// "Текст «[unit]» (12; 4 мм)": the object or band as the user sees it.
QString DescribeElement(const TXmlNode& element);
