#pragma once

#include "TemplateDocument.h"
#include "TemplateEdits.h"

#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The template's variables and data sets, and the steps that add them and
// bind data to its bands.

std::vector<TXmlNode*> VariableElements(const TTemplateDocument& document);
std::vector<TXmlNode*> DataSetElements(const TTemplateDocument& document);
TXmlNode* FindDataSet(const TTemplateDocument& document, const QString& name);

// "Data1", "Data2", …: the first name of that stem no element of `elements` has.
QString UnusedName(const std::vector<TXmlNode*>& elements, const QString& stem);

// A variable or a data set, written where the engine reads them: variables
// first, then data sets, before the first page.
TCommand AddVariable(TTemplateDocument& document, const QString& name, const QString& value);
TCommand AddDataSet(TTemplateDocument& document, const QString& name, const QString& connection,
                    const QString& sql);

// The totals the engine computes over a field, as written in a placeholder;
// the first, empty, is the field itself.
QStringList TotalFunctions();
// Number and date patterns the engine formats values with; the first, empty, is none.
QStringList DisplayFormats();
// "[fact]", "[SUM(fact):0.0]", "[COUNT()]".
QString FieldPlaceholder(const QString& field, const QString& total, const QString& format);

// The display format every placeholder of the text has ("" for none);
// nothing when the text has no placeholder or they differ.
std::optional<QString> DisplayFormatOf(const QString& text);
// The texts' placeholders all given that format (an empty one: none). One step.
TCommand SetDisplayFormat(TTemplateDocument& document, const std::vector<TXmlNode*>& texts,
                          const QString& format);
