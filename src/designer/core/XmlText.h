#pragma once

#include "XmlNode.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <variant>

// Where and why a text is no well-formed XML.
struct TXmlError {
    qint64 line = 0;
    qint64 column = 0;
    QString message;

    friend bool operator==(const TXmlError&, const TXmlError&) = default;
};

// Reads a whole document, keeping everything TXmlNode keeps. The XML
// declaration's version, encoding and standalone are the document node's attributes.
std::variant<TXmlNode::Ptr, TXmlError> ParseXml(const QByteArray& xml);

// Writes a document node in UTF-8. `lines`, if given, receives the line each element starts on.
QByteArray WriteXml(const TXmlNode& document, QHash<const TXmlNode*, qint64>* lines = nullptr);
