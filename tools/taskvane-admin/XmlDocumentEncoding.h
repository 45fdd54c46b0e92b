#pragma once

#include <QByteArray>
#include <QString>

// Moving an XML document between the encodings the administrator edits in and
// the windows-1251 of the configuration file, keeping it otherwise as it is.
// Every function throws CommandFailure with a readable message.

// The document's text, decoded as its declaration says (UTF-8 when it names
// no encoding; a byte order mark is honoured and dropped).
QString DecodeXmlDocument(const QByteArray& document);

// The text with its XML declaration naming the encoding; a declaration is
// added when there is none.
QString WithDeclaredEncoding(const QString& text, const QString& encoding);

// The document with characters in place of the numeric character references
// in its attribute values and text, for people to edit. References stay where
// a character would read differently (markup characters, controls and other
// invisible characters) and wherever the document is not plain elements, text
// and comments.
QString WithCharactersForReferences(const QString& text);

// The document in windows-1251, declared so, with numeric character
// references for the characters the code page lacks. Refuses a document that
// is not well-formed, whose document element is not `root`, or that would
// read differently afterwards (such a character in a name, a comment or a
// CDATA section, where no reference can stand in for it).
QByteArray ToWindows1251XmlDocument(const QByteArray& document);
