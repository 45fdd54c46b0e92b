#include "TemplateSchema.h"

bool IsObjectElement(const TXmlNode& node)
{
    static const QStringList names{QStringLiteral("Text"), QStringLiteral("Line"),
                                   QStringLiteral("Chart"), QStringLiteral("Shape"),
                                   QStringLiteral("Picture")};
    return node.IsElement() && names.contains(node.Name());
}

bool IsBandElement(const TXmlNode& node)
{
    static const QStringList names{QStringLiteral("PageHeader"),   QStringLiteral("PageFooter"),
                                   QStringLiteral("ColumnHeader"), QStringLiteral("ColumnFooter"),
                                   QStringLiteral("Band"),         QStringLiteral("Data"),
                                   QStringLiteral("Header"),       QStringLiteral("Footer"),
                                   QStringLiteral("Child")};
    return node.IsElement() && names.contains(node.Name());
}

QStringList BandKindsWithin(const TXmlNode& owner)
{
    if (owner.IsElement(u"Page"))
        return {QStringLiteral("PageHeader"),   QStringLiteral("ColumnHeader"),
                QStringLiteral("Band"),         QStringLiteral("Data"),
                QStringLiteral("ColumnFooter"), QStringLiteral("PageFooter")};
    if (owner.IsElement(u"Data"))
        return {QStringLiteral("Header"), QStringLiteral("Group"), QStringLiteral("Child"),
                QStringLiteral("Data"), QStringLiteral("Footer")};
    if (owner.IsElement(u"Group"))
        return {QStringLiteral("Header"), QStringLiteral("Footer")};
    if (owner.IsElement(u"Child"))
        return {};
    if (IsBandElement(owner))
        return {QStringLiteral("Child")};
    return {};
}
