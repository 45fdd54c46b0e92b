#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamAttributes>
#include <stdexcept>
#include <vector>

class TLaunchTask;

// The configuration document as read: one entry per child of `root` (a task),
// each with its attributes and those of its own children (its parameters).
struct ConfigurationElement {
    QXmlStreamAttributes attributes;
    std::vector<QXmlStreamAttributes> children;
};

// A document that cannot be read as a configuration, or a task or parameter
// that cannot be taken from it; the message says which and why.
class ConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses the decrypted document (its declaration names the encoding).
// Throws ConfigurationError when it is no well-formed XML or has no `root`.
std::vector<ConfigurationElement> ParseConfigurationXml(const QByteArray& document);

// The document for tasks: windows-1251, characters the code page lacks as
// numeric character references. Throws ConfigurationError for text that XML
// cannot hold at all (control characters other than tab and line ends).
QByteArray BuildConfigurationXml(const std::vector<const TLaunchTask*>& tasks);

// The attribute's value, or the default when it is absent.
QString GetAttributeDef(const QXmlStreamAttributes& element, const QString& name,
                        const QString& defaultValue);

// Reads one task's attributes into it as the reader of the configuration
// does; false when its interval is 0 (the task is to be dropped silently).
// Throws ConfigurationError for a missing or malformed required attribute.
bool ReadTaskAttributes(const ConfigurationElement& element, TLaunchTask& task,
                        const QString& defaultName);
