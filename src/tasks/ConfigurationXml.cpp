#include "ConfigurationXml.h"

#include "LaunchTask.h"
#include "Windows1251.h"

#include <QXmlStreamReader>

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

QString Required(const QXmlStreamAttributes& element, const QString& name, const QString& task)
{
    if (!element.hasAttribute(name))
        Fail(QStringLiteral("Task \"%1\": the attribute \"%2\" is missing").arg(task, name));
    return element.value(name).toString();
}

qint64 RequiredInteger(const QXmlStreamAttributes& element, const QString& name,
                       const QString& task)
{
    const QString text = Required(element, name, task);
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        Fail(QStringLiteral("Task \"%1\": the attribute \"%2\" holds \"%3\", not a decimal integer")
                 .arg(task, name, text));
    return value;
}

// "True" or "False" in any case, or a decimal number: 0 is false, any other true.
bool RequiredBoolean(const QXmlStreamAttributes& element, const QString& name, const QString& task)
{
    const QString text = Required(element, name, task).trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    if (!ok)
        Fail(QStringLiteral("Task \"%1\": the attribute \"%2\" holds \"%3\", not a Boolean")
                 .arg(task, name, text));
    return number != 0;
}

} // namespace

std::vector<ConfigurationElement> ParseConfigurationXml(const QByteArray& document)
{
    QXmlStreamReader reader(document);
    std::vector<ConfigurationElement> tasks;
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("root")) {
        if (reader.hasError())
            Fail(QStringLiteral("The configuration is no readable XML: %1")
                     .arg(reader.errorString()));
        Fail(QStringLiteral("The configuration has no root element"));
    }
    while (reader.readNextStartElement()) {
        ConfigurationElement task{reader.attributes(), {}};
        while (reader.readNextStartElement()) {
            task.children.push_back(reader.attributes());
            reader.skipCurrentElement();
        }
        tasks.push_back(std::move(task));
    }
    // Whatever follows the root must still be well-formed.
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError())
        Fail(QStringLiteral("The configuration is no readable XML: %1 (line %2)")
                 .arg(reader.errorString())
                 .arg(reader.lineNumber()));
    return tasks;
}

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

QString GetAttributeDef(const QXmlStreamAttributes& element, const QString& name,
                        const QString& defaultValue)
{
    return element.hasAttribute(name) ? element.value(name).toString() : defaultValue;
}

bool ReadTaskAttributes(const ConfigurationElement& element, TLaunchTask& task,
                        const QString& defaultName)
{
    const QXmlStreamAttributes& a = element.attributes;
    task.SetName(GetAttributeDef(a, QStringLiteral("name"), defaultName));
    const QString& name = task.Name();
    task.SetPath(Required(a, QStringLiteral("path"), name));
    task.interval = static_cast<std::uint8_t>(RequiredInteger(a, QStringLiteral("interval"), name));
    if (task.interval == IntervalNone)
        return false;
    task.period = static_cast<std::int32_t>(RequiredInteger(a, QStringLiteral("period"), name));
    task.day = static_cast<std::uint16_t>(RequiredInteger(a, QStringLiteral("day"), name));
    task.month = static_cast<std::uint16_t>(RequiredInteger(a, QStringLiteral("month"), name));
    task.year = static_cast<std::uint16_t>(RequiredInteger(a, QStringLiteral("year"), name));
    task.hour = static_cast<std::uint16_t>(RequiredInteger(a, QStringLiteral("hour"), name));
    task.minute = static_cast<std::uint16_t>(RequiredInteger(a, QStringLiteral("minute"), name));
    task.second = static_cast<std::uint16_t>(RequiredInteger(a, QStringLiteral("second"), name));
    task.waittime = static_cast<std::int32_t>(RequiredInteger(a, QStringLiteral("waittime"), name));
    task.print = RequiredBoolean(a, QStringLiteral("print"), name);
    task.printer = Required(a, QStringLiteral("printer"), name);
    task.export_ = RequiredBoolean(a, QStringLiteral("export"), name);
    task.exporttype =
        static_cast<std::int32_t>(RequiredInteger(a, QStringLiteral("exporttype"), name));
    task.exportpath = Required(a, QStringLiteral("exportpath"), name);
    try {
        task.showreport = RequiredBoolean(a, QStringLiteral("showreport"), name);
    } catch (const ConfigurationError&) {
        task.showreport = false;
    }
    return true;
}
