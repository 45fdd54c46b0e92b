#pragma once

#include "TemplateDocument.h"
#include "TemplateGeometry.h"
#include "XmlText.h"

#include <QByteArray>
#include <QPointF>
#include <QRectF>
#include <QUndoCommand>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// The designer's editing steps, each an undoable command on the document.
// Elements are given by pointer; they must belong to the document. Steps
// with a `gesture` (NewGesture) merge with the earlier steps of that gesture.

using TCommand = std::unique_ptr<QUndoCommand>;

// Objects or bands put into `owner`: objects after its last object, bands
// where their kind is written (BandKindsWithin), or before `before`.
TCommand InsertElements(TTemplateDocument& document, TXmlNode& owner,
                        std::vector<TXmlNode::Ptr> elements, TXmlNode* before = nullptr);
// A text showing `placeholder` at `rect` of `band`; a data band that takes
// its rows from nowhere yet (or prints the one row of a new band) takes them
// from `dataSet`. One step.
TCommand InsertBoundText(TTemplateDocument& document, TXmlNode& band, const QRectF& rect,
                         const QString& placeholder, const QString& dataSet);
// A column given to a chart: a number becomes a series of it, anything else
// its category. One step.
TCommand BindChartColumn(TTemplateDocument& document, TXmlNode& chart, const QString& column,
                         bool number);
TCommand DeleteElements(TTemplateDocument& document, const std::vector<TXmlNode*>& elements);

TCommand MoveObjects(TTemplateDocument& document, const std::vector<TXmlNode*>& objects,
                     QPointF delta, int gesture = 0);
TCommand SetObjectRects(TTemplateDocument& document,
                        const std::vector<std::pair<TXmlNode*, QRectF>>& rects, int gesture = 0);

// Sets (or with nothing removes) one attribute of every element given.
TCommand SetAttribute(TTemplateDocument& document, const std::vector<TXmlNode*>& elements,
                      const QString& name, const std::optional<QString>& value);
// The text between an element's tags (a Text's contents, a data set's query).
TCommand SetElementText(TTemplateDocument& document, TXmlNode& element, const QString& text);

// A new band of `kind` ("PageHeader", "Data", …) with its height in mm.
TCommand AddBand(TTemplateDocument& document, TXmlNode& owner, const QString& kind, double height,
                 TXmlNode* before = nullptr);
// One place up (-1) or down (+1) among the bands of its owner; null where
// it is first or last already.
TCommand MoveBand(TTemplateDocument& document, TXmlNode& band, int step);
TCommand SetBandHeight(TTemplateDocument& document, TXmlNode& band, double height, int gesture = 0);

TCommand SetPageGeometry(TTemplateDocument& document, TXmlNode& page,
                         const TPageGeometry& geometry);
// Landscape: the longer side across; portrait: down.
TCommand SetOrientation(TTemplateDocument& document, TXmlNode& page, bool landscape);

// The whole text, as edited in the XML tab: a text that does not parse (or
// whose root is not "Report") is refused with its place, and nothing changes.
std::variant<TCommand, TXmlError> ReplaceXml(TTemplateDocument& document, const QByteArray& xml);

// What the clipboard holds of the objects: our XML, a "TaskvaneObjects" element.
QByteArray CopyObjects(const std::vector<TXmlNode*>& objects);
// The objects of such a fragment put into `band`; anything else is refused.
std::variant<TCommand, TXmlError> PasteObjects(TTemplateDocument& document, TXmlNode& band,
                                               const QByteArray& fragment);
