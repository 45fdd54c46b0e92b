#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pugi {
class xml_document;
struct xml_node_struct;
} // namespace pugi

class TLaunchTask;

// A document that cannot be read as a configuration, or a task or parameter
// that cannot be taken from it; the message says which and why.
class ConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One element of a parsed configuration: a task (a child of `root`) or one of
// its parameters. Valid as long as its document lives.
class ConfigurationElement {
public:
    bool HasAttribute(const char* name) const;
    // Empty when the attribute is absent.
    QString Attribute(const char* name) const;
    // The element's own child elements, whatever their names.
    std::vector<ConfigurationElement> Children() const;

private:
    friend class ConfigurationDocument;
    friend bool ReadTaskAttributes(const ConfigurationElement&, TLaunchTask&, const QString&);
    explicit ConfigurationElement(pugi::xml_node_struct* node) : node_(node) {}
    pugi::xml_node_struct* node_;
};

// The decrypted configuration document, parsed. The encoding is the one its
// declaration names (windows-1251 as written by Taskvane; UTF-8 without one).
class ConfigurationDocument {
public:
    // Throws ConfigurationError when it is no well-formed XML or has no `root`.
    explicit ConfigurationDocument(const QByteArray& document);
    ~ConfigurationDocument();
    ConfigurationDocument(const ConfigurationDocument&) = delete;
    ConfigurationDocument& operator=(const ConfigurationDocument&) = delete;

    // The children of `root` in document order.
    const std::vector<ConfigurationElement>& Tasks() const { return tasks_; }

private:
    QByteArray utf8_; // parsed in place: the elements point into it
    std::unique_ptr<pugi::xml_document> document_;
    std::vector<ConfigurationElement> tasks_;
};

// The document for tasks: windows-1251, characters the code page lacks as
// numeric character references. Throws ConfigurationError for text that XML
// cannot hold at all (control characters other than tab and line ends).
QByteArray BuildConfigurationXml(const std::vector<const TLaunchTask*>& tasks);

// Reads one task's attributes into it as the reader of the configuration
// does; false when its interval is 0 (the task is to be dropped silently).
// Throws ConfigurationError for a missing or malformed required attribute.
bool ReadTaskAttributes(const ConfigurationElement& element, TLaunchTask& task,
                        const QString& defaultName);
