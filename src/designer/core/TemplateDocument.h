#pragma once

#include "ReportTemplate.h"
#include "XmlNode.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <vector>

// The template being designed. Its XML tree is the one source of truth, so
// that what the designer does not know of (comments, attributes of later
// versions) is saved as it was read; the typed view the engine prints from is
// read from that XML by the engine's own reader.
class TTemplateDocument : public QObject {
    Q_OBJECT

public:
    // A new template: one A4 page.
    TTemplateDocument();
    // A document node as ParseXml makes it, with a root element.
    explicit TTemplateDocument(TXmlNode::Ptr document);

    const TXmlNode& Document() const { return *document_; }
    TXmlNode* Report() const;
    std::vector<TXmlNode*> Pages() const;

    // lines: the line each element starts on in the text.
    QByteArray Xml(QHash<const TXmlNode*, qint64>* lines = nullptr) const;
    // Throws ReportError as the engine would, naming the line.
    TReportTemplate Template() const;

    // Puts `other` in place of the whole tree and returns the tree it replaced.
    TXmlNode::Ptr SwapDocument(TXmlNode::Ptr other);

    // The editing commands tell after each change, done or undone.
    void NotifyChanged() { emit Changed(); }

signals:
    void Changed();

private:
    TXmlNode::Ptr document_;
};
