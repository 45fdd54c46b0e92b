#include "ConfigurationXml.h"

#include "LaunchTask.h"
#include "Windows1251.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <limits>
#include <pugixml.hpp>

namespace {

[[noreturn]] void Fail(const QString& message)
{
    throw ConfigurationError(message.toStdString());
}

// Attribute text with what XML needs escaped, in windows-1251.
void AppendEscaped(QByteArray& out, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'&':
            out += "&amp;";
            continue;
        case u'<':
            out += "&lt;";
            continue;
        case u'>':
            out += "&gt;";
            continue;
        case u'"':
            out += "&quot;";
            continue;
        // Line ends and tabs survive in attributes only as references.
        case u'\t':
        case u'\n':
        case u'\r':
            out += "&#" + QByteArray::number(c) + ';';
            continue;
        default:
            break;
        }
        if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
            Fail(QStringLiteral("The text \"%1\" holds the character U+%2, which the configuration "
                                "file cannot store")
                     .arg(text)
                     .arg(static_cast<int>(c), 4, 16, QLatin1Char('0')));
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out +=
                "&#" + QByteArray::number(QChar::surrogateToUcs4(c, text[i + 1].unicode())) + ';';
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c))
            Fail(QStringLiteral("The text \"%1\" holds a broken surrogate pair").arg(text));
        if (const std::optional<char> byte = ToWindows1251(c))
            out += *byte;
        else
            out += "&#" + QByteArray::number(c) + ';';
    }
}

void AppendAttribute(QByteArray& out, const char* name, const QString& value)
{
    out += ' ';
    out += name;
    out += "=\"";
    AppendEscaped(out, value);
    out += '"';
}

QString Bool(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// A task element's attributes, found in one pass over them. A document that
// Taskvane wrote lists them in the order they are asked for, so the search
// starts where the last one was found.
class TaskAttributes {
public:
    TaskAttributes(pugi::xml_node element, QString task) : task_(std::move(task))
    {
        for (const pugi::xml_attribute attribute : element.attributes())
            attributes_.emplace_back(attribute.name(), attribute.value());
    }

    void Rename(QString task) { task_ = std::move(task); }

    // The value, or nullptr when the attribute is absent.
    const char* Find(const char* name) const
    {
        for (size_t step = 0; step < attributes_.size(); ++step) {
            const size_t at = (next_ + step) % attributes_.size();
            if (std::strcmp(attributes_[at].first, name) == 0) {
                next_ = at + 1;
                return attributes_[at].second;
            }
        }
        return nullptr;
    }

    const char* Required(const char* name) const
    {
        const char* value = Find(name);
        if (!value)
            Fail(QStringLiteral("Task \"%1\": the attribute \"%2\" is missing")
                     .arg(task_, QLatin1String(name)));
        return value;
    }

    QString Text(const char* name) const { return QString::fromUtf8(Required(name)); }

    qint64 Integer(const char* name) const
    {
        const QByteArrayView text(Required(name));
        bool ok = false;
        const qint64 value = text.toLongLong(&ok, 10);
        if (!ok)
            Fail(QStringLiteral(
                     "Task \"%1\": the attribute \"%2\" holds \"%3\", not a decimal integer")
                     .arg(task_, QLatin1String(name), QString::fromUtf8(text)));
        return value;
    }

    // "True" or "False" in any case, or a decimal number: 0 is false, any other true.
    bool Boolean(const char* name) const
    {
        const QByteArrayView text = QByteArrayView(Required(name)).trimmed();
        if (text.compare("True", Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare("False", Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        const qint64 number = text.toLongLong(&ok, 10);
        if (!ok)
            Fail(QStringLiteral("Task \"%1\": the attribute \"%2\" holds \"%3\", not a Boolean")
                     .arg(task_, QLatin1String(name), QString::fromUtf8(text)));
        return number != 0;
    }

private:
    QString task_;
    std::vector<std::pair<const char*, const char*>> attributes_;
    mutable size_t next_ = 0;
};

// The document in UTF-8, whatever encoding its declaration names.
QByteArray ToUtf8(const QByteArray& document)
{
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml[^>]*\bencoding\s*=\s*["']([^"']+)["'])"));
    const QRegularExpressionMatch match =
        declaration.match(QString::fromLatin1(document.left(200)));
    if (!match.hasMatch())
        return document;
    const QString encoding = match.captured(1);
    if (encoding.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0)
        return document;
    QStringDecoder decoder(encoding.toLatin1().constData());
    if (!decoder.isValid())
        Fail(QStringLiteral("The configuration is in an unknown encoding \"%1\"").arg(encoding));
    const QString text = decoder.decode(document);
    return text.toUtf8();
}

} // namespace

bool ConfigurationElement::HasAttribute(const char* name) const
{
    return !pugi::xml_node(node_).attribute(name).empty();
}

QString ConfigurationElement::Attribute(const char* name) const
{
    return QString::fromUtf8(pugi::xml_node(node_).attribute(name).value());
}

std::vector<ConfigurationElement> ConfigurationElement::Children() const
{
    std::vector<ConfigurationElement> children;
    for (const pugi::xml_node child : pugi::xml_node(node_).children()) {
        if (child.type() == pugi::node_element)
            children.push_back(ConfigurationElement(child.internal_object()));
    }
    return children;
}

ConfigurationDocument::ConfigurationDocument(const QByteArray& document)
    : utf8_(ToUtf8(document)), document_(std::make_unique<pugi::xml_document>())
{
    const pugi::xml_parse_result parsed = document_->load_buffer_inplace(
        utf8_.data(), static_cast<size_t>(utf8_.size()),
        pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    if (!parsed) {
        Fail(QStringLiteral("The configuration is no readable XML: %1 (at byte %2)")
                 .arg(QString::fromUtf8(parsed.description()))
                 .arg(parsed.offset));
    }
    const pugi::xml_node root = document_->document_element();
    if (std::strcmp(root.name(), "root") != 0)
        Fail(QStringLiteral("The configuration has no root element"));
    for (const pugi::xml_node task : root.children()) {
        if (task.type() == pugi::node_element)
            tasks_.push_back(ConfigurationElement(task.internal_object()));
    }
}

ConfigurationDocument::~ConfigurationDocument() = default;

QByteArray BuildConfigurationXml(const std::vector<const TLaunchTask*>& tasks)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<root>";
    out.reserve(static_cast<qsizetype>(tasks.size()) * 400);
    for (const TLaunchTask* task : tasks) {
        out += "<report";
        AppendAttribute(out, "name", task->Name());
        AppendAttribute(out, "path", task->path);
        AppendAttribute(out, "interval", QString::number(task->interval));
        AppendAttribute(out, "period", QString::number(task->period));
        AppendAttribute(out, "day", QString::number(task->day));
        AppendAttribute(out, "month", QString::number(task->month));
        AppendAttribute(out, "year", QString::number(task->year));
        AppendAttribute(out, "hour", QString::number(task->hour));
        AppendAttribute(out, "minute", QString::number(task->minute));
        AppendAttribute(out, "second", QString::number(task->second));
        AppendAttribute(out, "waittime", QString::number(task->waittime));
        AppendAttribute(out, "print", Bool(task->print));
        AppendAttribute(out, "printer", task->printer);
        AppendAttribute(out, "export", Bool(task->export_));
        AppendAttribute(out, "exporttype", QString::number(task->exporttype));
        AppendAttribute(out, "exportpath", task->exportpath);
        AppendAttribute(out, "showreport", Bool(task->showreport));
        // Written only when set, so that a file without catch-up tasks stays as before.
        if (task->catchup)
            AppendAttribute(out, "catchup", Bool(true));
        if (task->keepfiles > 0)
            AppendAttribute(out, "keepfiles", QString::number(task->keepfiles));
        if (task->ParamKeys.isEmpty()) {
            out += "/>";
            continue;
        }
        out += '>';
        for (qsizetype i = 0; i < task->ParamKeys.size(); ++i) {
            out += "<param";
            AppendAttribute(out, "key", task->ParamKeys[i]);
            AppendAttribute(out, "value", task->ParamValues[i]);
            out += "/>";
        }
        out += "</report>";
    }
    out += "</root>\r\n";
    return out;
}

bool ReadTaskAttributes(const ConfigurationElement& element, TLaunchTask& task,
                        const QString& defaultName)
{
    TaskAttributes a(pugi::xml_node(element.node_), defaultName);
    const char* name = a.Find("name");
    task.SetName(name ? QString::fromUtf8(name) : defaultName);
    a.Rename(task.Name());
    task.path = a.Text("path");
    task.interval = static_cast<std::uint8_t>(a.Integer("interval"));
    if (task.interval == IntervalNone)
        return false;
    task.period = static_cast<std::int32_t>(a.Integer("period"));
    task.day = static_cast<std::uint16_t>(a.Integer("day"));
    task.month = static_cast<std::uint16_t>(a.Integer("month"));
    task.year = static_cast<std::uint16_t>(a.Integer("year"));
    task.hour = static_cast<std::uint16_t>(a.Integer("hour"));
    task.minute = static_cast<std::uint16_t>(a.Integer("minute"));
    task.second = static_cast<std::uint16_t>(a.Integer("second"));
    task.waittime = static_cast<std::int32_t>(a.Integer("waittime"));
    // Read as unsigned milliseconds, a negative wait would mean a limit of weeks.
    if (task.waittime < 0)
        Fail(QStringLiteral("Task \"%1\": the attribute \"waittime\" holds %2, a negative wait")
                 .arg(task.Name())
                 .arg(task.waittime));
    task.print = a.Boolean("print");
    task.printer = a.Text("printer");
    task.export_ = a.Boolean("export");
    task.exporttype = static_cast<std::int32_t>(a.Integer("exporttype"));
    task.exportpath = a.Text("exportpath");
    try {
        task.showreport = a.Boolean("showreport");
    } catch (const ConfigurationError&) {
        task.showreport = false;
    }
    // Optional: absent in files of older versions; a value that is no Boolean is off.
    try {
        task.catchup = a.Find("catchup") && a.Boolean("catchup");
    } catch (const ConfigurationError&) {
        task.catchup = false;
    }
    // Optional too; what is no positive count keeps every file, deleting none.
    try {
        task.keepfiles =
            a.Find("keepfiles")
                ? static_cast<std::int32_t>(std::clamp<qint64>(
                      a.Integer("keepfiles"), 0, std::numeric_limits<std::int32_t>::max()))
                : 0;
    } catch (const ConfigurationError&) {
        task.keepfiles = 0;
    }
    return true;
}
