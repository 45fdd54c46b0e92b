#include "Fr3LeftOutList.h"

void TFr3LeftOutList::Add(const TFr3Element& element, const QString& what)
{
    items_.append({element.line, NameOf(element), what});
}

void TFr3LeftOutList::Add(const TFr3Element& element, const QString& object, const QString& what)
{
    items_.append({element.line, object, what});
}

void TFr3LeftOutList::AddUnused(const TFr3Attributes& attributes)
{
    for (const QString& attribute : attributes.Unused())
        Add(attributes.Element(),
            QStringLiteral("the attribute %1 is not carried over").arg(attribute));
}

void TFr3LeftOutList::AddHandlers(const TFr3Element& element)
{
    for (const auto& [name, value] : element.attributes) {
        if (name.startsWith(u"On") && !value.isEmpty())
            Add(element, QStringLiteral("the event handler %1 (%2) is not run").arg(name, value));
    }
}

QString TFr3LeftOutList::NameOf(const TFr3Element& element)
{
    const QString name =
        element.Value(element.kind == u"TfrxReport" ? u"ReportOptions.Name" : u"Name");
    return name.isEmpty() ? element.kind : name;
}
