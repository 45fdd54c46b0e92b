/*
 * Describes the template's element vocabulary: which element names are objects, which are bands,
 * what each owner may hold, and which attributes each element has, with their types. The name
 * lists and the attribute table are function statics, built on first use and never changed
 * afterwards. BandKindsWithin lists the kinds of element an owner may hold in their written order.
 * IsLocked and Unlocked read the "Locked" flag that every object kind is given in the table.
 * AttributeKindsOf is the only way into the table and never fails for an unknown name.
 */
#include "TemplateSchema.h"

#include <QHash>

bool IsObjectElement(const TXmlNode& node)
{
    static const QStringList names{QStringLiteral("Text"), QStringLiteral("Line"),
                                   QStringLiteral("Chart"), QStringLiteral("Shape"),
                                   QStringLiteral("Picture")};
    // Only element nodes count, so a non-element node whose name matched would still be refused.
    return node.IsElement() && names.contains(node.Name());
}

bool IsBandElement(const TXmlNode& node)
{
    // "Group" is absent: it holds a data band's group headers and footers but is not a band
    // itself, so IsBandElement is false for it.
    static const QStringList names{QStringLiteral("PageHeader"),   QStringLiteral("PageFooter"),
                                   QStringLiteral("ColumnHeader"), QStringLiteral("ColumnFooter"),
                                   QStringLiteral("Band"),         QStringLiteral("Data"),
                                   QStringLiteral("Header"),       QStringLiteral("Footer"),
                                   QStringLiteral("Child")};
    return node.IsElement() && names.contains(node.Name());
}

QStringList BandKindsWithin(const TXmlNode& owner)
{
    // This order is the order in which PlacedBands lays out a page's sections.
    if (owner.IsElement(u"Page"))
        return {QStringLiteral("PageHeader"),   QStringLiteral("ColumnHeader"),
                QStringLiteral("Band"),         QStringLiteral("Data"),
                QStringLiteral("ColumnFooter"), QStringLiteral("PageFooter")};
    if (owner.IsElement(u"Data"))
        return {QStringLiteral("Header"), QStringLiteral("Group"), QStringLiteral("Child"),
                QStringLiteral("Data"), QStringLiteral("Footer")};
    // Group needs its own branch: it is not a band element, so without it a Group would fall
    // through to the empty list at the end.
    if (owner.IsElement(u"Group"))
        return {QStringLiteral("Header"), QStringLiteral("Footer")};
    if (owner.IsElement(u"Child"))
        return {};
    // Any other band, such as PageHeader, Header or Footer, can hold only Child bands.
    if (IsBandElement(owner))
        return {QStringLiteral("Child")};
    return {};
}

bool IsLocked(const TXmlNode& object)
{
    // Only the exact text "true" locks an object; "True", "1" or a missing attribute all leave it
    // unlocked.
    return object.Attribute(u"Locked") == u"true";
}

// Locked objects are dropped and the rest keep their given order.
std::vector<TXmlNode*> Unlocked(const QList<TXmlNode*>& objects)
{
    std::vector<TXmlNode*> unlocked;
    for (TXmlNode* object : objects) {
        if (!IsLocked(*object))
            unlocked.push_back(object);
    }
    return unlocked;
}

namespace {

using Type = TAttributeKind::Type;

TAttributeKind Of(const char* name, Type type, QStringList choices = {})
{
    return {QString::fromLatin1(name), type, std::move(choices)};
}

// Left and Top are typed Number while Width and Height are typed Length. Every boxed kind starts
// with these four; Line uses its end points instead.
QList<TAttributeKind> Box()
{
    return {Of("Left", Type::Number), Of("Top", Type::Number), Of("Width", Type::Length),
            Of("Height", Type::Length)};
}

QHash<QString, QList<TAttributeKind>> MakeKinds()
{
    QHash<QString, QList<TAttributeKind>> kinds;
    kinds.insert(QStringLiteral("Text"),
                 Box() + QList<TAttributeKind>{
                             Of("Font", Type::Text),
                             Of("Size", Type::Number),
                             Of("Bold", Type::Flag),
                             Of("Italic", Type::Flag),
                             Of("Underline", Type::Flag),
                             Of("StrikeOut", Type::Flag),
                             Of("Align", Type::Choice, {"Left", "Center", "Right", "Justify"}),
                             Of("VAlign", Type::Choice, {"Top", "Center", "Bottom"}),
                             Of("WordWrap", Type::Flag),
                             Of("Rotation", Type::Choice, {"0", "90", "180", "270"}),
                             Of("Color", Type::Colour),
                             Of("Fill", Type::Colour),
                             Of("Frame", Type::Choice,
                                {"true", "false", "Left", "Top", "Right", "Bottom", "Left,Right",
                                 "Top,Bottom"}),
                             Of("FrameWidth", Type::Length),
                             Of("FrameColor", Type::Colour),
                             Of("Stretch", Type::Choice, {"false", "true", "Band"}),
                             Of("HideZeros", Type::Flag),
                             Of("Condition", Type::Text),
                             Of("ConditionColor", Type::Colour),
                             Of("ConditionFill", Type::Colour),
                             Of("ConditionBold", Type::Flag),
                         });
    kinds.insert(QStringLiteral("Line"),
                 {Of("X1", Type::Number), Of("Y1", Type::Number), Of("X2", Type::Number),
                  Of("Y2", Type::Number), Of("Thickness", Type::Length),
                  Of("Color", Type::Colour)});
    kinds.insert(QStringLiteral("Shape"), Box() + QList<TAttributeKind>{
                                                      Of("Type", Type::Choice,
                                                         {"Rectangle", "RoundedRectangle",
                                                          "Ellipse", "Triangle", "Diamond"}),
                                                      Of("Thickness", Type::Length),
                                                      Of("Color", Type::Colour),
                                                      Of("Fill", Type::Colour),
                                                  });
    kinds.insert(QStringLiteral("Picture"),
                 Box() + QList<TAttributeKind>{Of("Stretch", Type::Flag),
                                               Of("KeepAspectRatio", Type::Flag),
                                               Of("Center", Type::Flag)});
    // The chart's "DataSet" and "Category" attributes hold what BindChartColumn sets when a column
    // other than a number is dropped on it.
    kinds.insert(QStringLiteral("Chart"), Box() + QList<TAttributeKind>{
                                                      Of("Type", Type::Choice, {"Bar", "Line"}),
                                                      Of("DataSet", Type::Text),
                                                      Of("Category", Type::Text),
                                                      Of("CategoryFormat", Type::Text),
                                                      Of("Title", Type::Text),
                                                      Of("XTitle", Type::Text),
                                                      Of("YTitle", Type::Text),
                                                      Of("Legend", Type::Flag),
                                                  });
    // "Locked" is appended after each object's list is built, so it is the last attribute of every
    // object kind.
    for (const char* object : {"Text", "Line", "Shape", "Picture", "Chart"})
        kinds[QString::fromLatin1(object)] << Of("Locked", Type::Flag);
    // These two entries are shared by several band kinds below, so each kind lists them the same
    // way.
    const TAttributeKind height = Of("Height", Type::Length);
    const TAttributeKind newPage = Of("StartNewPage", Type::Flag);
    for (const char* band : {"PageHeader", "PageFooter"})
        kinds.insert(QString::fromLatin1(band), {height, Of("PrintOnFirstPage", Type::Flag),
                                                 Of("PrintOnLastPage", Type::Flag)});
    for (const char* band : {"ColumnHeader", "ColumnFooter", "Child"})
        kinds.insert(QString::fromLatin1(band), {height});
    // The plain, header and footer bands add only StartNewPage to Height, while ColumnHeader,
    // ColumnFooter and Child have Height alone.
    for (const char* band : {"Band", "Header", "Footer"})
        kinds.insert(QString::fromLatin1(band), {height, newPage});
    kinds.insert(QStringLiteral("Data"),
                 {height, Of("DataSet", Type::Text), Of("Source", Type::Text),
                  Of("Columns", Type::Text), Of("RowCount", Type::Number),
                  Of("KeepTogether", Type::Flag), newPage});
    // Group has no Height, which matches its not being a band.
    kinds.insert(QStringLiteral("Group"), {Of("Field", Type::Text), Of("RepeatHeader", Type::Flag),
                                           Of("KeepTogether", Type::Flag)});
    return kinds;
}

} // namespace

const QList<TAttributeKind>& AttributeKindsOf(const QString& element)
{
    // Built once on the first call. Function-static initialization is thread-safe in C++11, so
    // concurrent first calls build the table only once.
    static const QHash<QString, QList<TAttributeKind>> kinds = MakeKinds();
    static const QList<TAttributeKind> none;
    const auto found = kinds.constFind(element);
    // An unknown name gets a reference to one static empty list, so callers can loop over the
    // result without checking it. Both statics live until the program ends, so the returned
    // reference stays valid.
    return found == kinds.constEnd() ? none : *found;
}
