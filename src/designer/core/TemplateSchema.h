#pragma once

#include "XmlNode.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// The elements of our template format that the designer places and edits.

// Text, Line, Chart, Shape or Picture.
bool IsObjectElement(const TXmlNode& node);
// An element printed as a band: page and column headers and footers, Band,
// Data (its row), Header, Footer and Child.
bool IsBandElement(const TXmlNode& node);

// An object locked in place (Locked="true", which printing ignores): the
// canvas neither moves nor resizes it.
bool IsLocked(const TXmlNode& object);
// Those of `objects` the canvas may move and resize.
std::vector<TXmlNode*> Unlocked(const QList<TXmlNode*>& objects);

// The bands an element may hold, in the order they are best written.
QStringList BandKindsWithin(const TXmlNode& owner);

// An attribute the properties panel edits.
struct TAttributeKind {
    enum class Type { Length, Number, Text, Flag, Colour, Choice };

    QString name;
    Type type = Type::Text;
    QStringList choices; // Choice: the words the engine takes
};

// The attributes of an element as the engine reads them, in the order they
// are best shown; none for elements the designer does not edit.
const QList<TAttributeKind>& AttributeKindsOf(const QString& element);
