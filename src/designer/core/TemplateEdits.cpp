/*
 * Builds undoable commands that change the template's XML tree while keeping its layout text
 * intact. Each command is a list of TNodeEdit steps wrapped in a TEditCommand. New elements get a
 * whitespace text node before them copied from their siblings' indentation, and removals take that
 * whitespace along. Where a new band or object goes is chosen from the owner's existing children:
 * bands by rank from BandKindsWithin, objects after the last object. Several helpers hold the
 * node's shared pointer through its parent, so every edited element must have a parent.
 */
#include "TemplateEdits.h"

#include "EditCommand.h"
#include "ObjectXml.h"
#include "TemplateSchema.h"
#include "TfrxResources.h"

#include <algorithm>
#include <set>

namespace {

// A text node holding whitespace, used as indentation or line break.
TXmlNode::Ptr Blank(const QString& text)
{
    return TXmlNode::Make(TXmlNode::Kind::Text, {}, text);
}

// The blank text right before a node, which indents it.
TXmlNode* BlankBefore(const TXmlNode& node)
{
    // Null for the first child, a parentless node, or a preceding node that is not a whitespace
    // text.
    const TXmlNode* parent = node.Parent();
    const qsizetype index = parent ? parent->IndexOf(&node) : -1;
    if (index <= 0)
        return nullptr;
    TXmlNode* before = parent->Children()[static_cast<size_t>(index - 1)].get();
    return before->NodeKind() == TXmlNode::Kind::Text && before->IsBlank() ? before : nullptr;
}

// How the elements of `owner` are indented: as its elements are, else one
// step more than itself.
QString ChildIndent(const TXmlNode& owner)
{
    // Indentation is copied from the first child element that has some.
    for (const TXmlNode* child : owner.ChildElements()) {
        if (const TXmlNode* blank = BlankBefore(*child))
            return blank->Value();
    }
    const TXmlNode* own = BlankBefore(owner);
    // With no indented child, one level is two spaces past the owner's own indentation. Example:
    // an owner indented "\n  " gives "\n    "; an owner with none gives "\n  ".
    return (own ? own->Value() : QStringLiteral("\n")) + QStringLiteral("  ");
}

// Where among the children a new element goes so that it comes before
// `before` (or last), with its indentation in front.
qsizetype InsertionIndex(const TXmlNode& owner, const TXmlNode* before)
{
    const auto& children = owner.Children();
    if (before) {
        const TXmlNode* blank = BlankBefore(*before);
        // Inserting at the blank's index keeps `before` together with its indentation.
        return owner.IndexOf(blank ? blank : before);
    }
    // Goes before a trailing blank, the one that indents the owner's closing tag, so new elements
    // stay inside the indented run.
    if (!children.empty() && children.back()->IsBlank())
        return static_cast<qsizetype>(children.size()) - 1;
    return static_cast<qsizetype>(children.size());
}

// Edits that put `elements` into `owner` before `before`, each on a line of its own.
std::vector<TNodeEdit> InsertEdits(TXmlNode& owner, std::vector<TXmlNode::Ptr> elements,
                                   const TXmlNode* before)
{
    // Measured before any edit, since edits are only recorded here and applied later by the
    // command.
    const bool wasEmpty = owner.Children().empty();
    const QString indent = ChildIndent(owner);
    qsizetype index = InsertionIndex(owner, before);
    std::vector<TNodeEdit> edits;
    for (TXmlNode::Ptr& element : elements) {
        // Each element takes two slots, its indentation then itself, so index advances by two per
        // element.
        edits.push_back(TNodeEdit::Insert(&owner, index++, Blank(indent)));
        edits.push_back(TNodeEdit::Insert(&owner, index++, std::move(element)));
    }
    // An empty owner has no closing indentation; one equal to the owner's own is added after the
    // new elements. Example: an empty owner indented "\n  " gets "\n    ", the element, then "\n
    // ".
    if (wasEmpty && !edits.empty()) {
        const TXmlNode* own = BlankBefore(owner);
        edits.push_back(TNodeEdit::Insert(&owner, index, Blank(own ? own->Value() : "\n")));
    }
    return edits;
}

std::vector<TNodeEdit> RemoveEdits(TXmlNode& element)
{
    std::vector<TNodeEdit> edits;
    TXmlNode* parent = element.Parent();
    // The indentation is removed before the element; the order matters when the command replays
    // the edits.
    if (TXmlNode* blank = BlankBefore(element))
        edits.push_back(TNodeEdit::Remove(parent->ChildPtr(blank)));
    edits.push_back(TNodeEdit::Remove(parent->ChildPtr(&element)));
    return edits;
}

TXmlNode::Ptr Shared(TXmlNode& element)
{
    // The parent's owning pointer, so edits keep the node alive; the element must have a parent.
    return element.Parent()->ChildPtr(&element);
}

// A band's place among the bands of its owner: bands of one rank may come in any order.
int BandRank(const TXmlNode& owner, const QString& kind)
{
    QStringList kinds = BandKindsWithin(owner);
    // A Data band directly on a page ranks where BandKindsWithin lists "Band", and one inside a
    // Data band where it lists "Child". A kind not listed ranks -1, before all others.
    if (owner.IsElement(u"Page") && kind == u"Data")
        return static_cast<int>(kinds.indexOf(QStringLiteral("Band")));
    if (owner.IsElement(u"Data") && kind == u"Data")
        return static_cast<int>(kinds.indexOf(QStringLiteral("Child")));
    return static_cast<int>(kinds.indexOf(kind));
}

// The element before which a band of `kind` is written: after the last
// band of its rank or an earlier one, else before the first of a later rank.
TXmlNode* BandPlace(const TXmlNode& owner, const QString& kind)
{
    const int rank = BandRank(owner, kind);
    const std::vector<TXmlNode*> children = owner.ChildElements();
    std::optional<size_t> after;
    for (size_t i = 0; i < children.size(); ++i) {
        // Objects have no rank and are passed over; the last band with a rank not above ours marks
        // where the new band follows.
        if (!IsObjectElement(*children[i]) && BandRank(owner, children[i]->Name()) <= rank)
            after = i;
    }
    if (after)
        return *after + 1 < children.size() ? children[*after + 1] : nullptr;
    for (TXmlNode* child : children) {
        if (!IsObjectElement(*child) && BandRank(owner, child->Name()) > rank)
            return child;
    }
    return nullptr;
}

// Where new objects go: after the owner's last object, else before its first band.
TXmlNode* ObjectPlace(const TXmlNode& owner)
{
    const std::vector<TXmlNode*> children = owner.ChildElements();
    const auto last = std::ranges::find_if(children.rbegin(), children.rend(),
                                           [](const TXmlNode* c) { return IsObjectElement(*c); });
    // The reverse iterator's base points just past the last object: its successor, or end, which
    // means append.
    if (last != children.rend())
        return last.base() == children.end() ? nullptr : *last.base();
    // With no object at all, the new one goes before the owner's first child element.
    return children.empty() ? nullptr : children.front();
}

TCommand Command(TTemplateDocument& document, const QString& text, std::vector<TNodeEdit> edits,
                 int gesture = 0)
{
    return std::make_unique<TEditCommand>(document, text, std::move(edits), gesture);
}

bool Within(const TXmlNode* node, const std::set<const TXmlNode*>& ancestors)
{
    // Looks only at ancestors, not the node itself.
    for (const TXmlNode* up = node->Parent(); up; up = up->Parent()) {
        if (ancestors.contains(up))
            return true;
    }
    return false;
}

void SetAll(std::vector<TNodeEdit>& edits, TXmlNode& element, const TAttributeValues& values)
{
    for (const auto& [name, value] : values)
        edits.push_back(TNodeEdit::SetAttribute(Shared(element), name, value));
}

} // namespace

TCommand InsertElements(TTemplateDocument& document, TXmlNode& owner,
                        std::vector<TXmlNode::Ptr> elements, TXmlNode* before)
{
    // The place is chosen from the first element alone, and all elements go there together.
    if (!before && !elements.empty())
        before = IsObjectElement(*elements.front()) ? ObjectPlace(owner)
                                                    : BandPlace(owner, elements.front()->Name());
    return Command(document, Localize(QStringLiteral("qr1343"), QStringLiteral("Вставка")),
                   InsertEdits(owner, std::move(elements), before));
}

TCommand InsertBoundText(TTemplateDocument& document, TXmlNode& band, const QRectF& rect,
                         const QString& placeholder, const QString& dataSet)
{
    TXmlNode::Ptr text = TXmlNode::Element(QStringLiteral("Text"));
    for (const auto& [name, value] : ObjectRectAttributes(*text, rect))
        text->SetAttribute(name, value);
    text->AppendChild(TXmlNode::Make(TXmlNode::Kind::Text, {}, placeholder));
    // The text goes after the band's last object, like any new object.
    std::vector<TNodeEdit> edits = InsertEdits(band, {text}, ObjectPlace(band));
    // A new data band prints one row until it is given its data.
    const std::optional<QString> rows = band.Attribute(u"RowCount");
    // Only a Data band with neither DataSet nor Source and a RowCount absent or "1" counts as
    // unbound.
    const bool unbound = band.IsElement(u"Data") && !band.Attribute(u"DataSet") &&
                         !band.Attribute(u"Source") && (!rows || rows == u"1");
    if (unbound && !dataSet.isEmpty()) {
        edits.push_back(TNodeEdit::SetAttribute(Shared(band), QStringLiteral("DataSet"), dataSet));
        // RowCount is given no value in the same step, so the band then takes its rows from the
        // data set.
        edits.push_back(TNodeEdit::SetAttribute(Shared(band), QStringLiteral("RowCount"), {}));
    }
    return Command(document,
                   Localize(QStringLiteral("qr1468"), QStringLiteral("Поле «%1»")).arg(placeholder),
                   std::move(edits));
}

TCommand BindChartColumn(TTemplateDocument& document, TXmlNode& chart, const QString& column,
                         bool number)
{
    std::vector<TNodeEdit> edits;
    // A number column adds a series, named and titled after the column, at the end of the chart;
    // any other column becomes the category.
    if (number) {
        TXmlNode::Ptr series = TXmlNode::Element(QStringLiteral("Series"));
        series->SetAttribute(QStringLiteral("Field"), column);
        series->SetAttribute(QStringLiteral("Title"), column);
        edits = InsertEdits(chart, {series}, nullptr);
    } else {
        edits.push_back(TNodeEdit::SetAttribute(Shared(chart), QStringLiteral("Category"), column));
    }
    return Command(
        document, Localize(QStringLiteral("qr1493"), QStringLiteral("Диаграмма: «%1»")).arg(column),
        std::move(edits));
}

TCommand DeleteElements(TTemplateDocument& document, const std::vector<TXmlNode*>& elements)
{
    // The selection as a set so descendants can be found in one lookup per ancestor.
    const std::set<const TXmlNode*> chosen(elements.begin(), elements.end());
    std::vector<TNodeEdit> edits;
    for (TXmlNode* element : elements) {
        // What goes with an element deleted as well is not deleted twice.
        if (Within(element, chosen))
            continue;
        for (TNodeEdit& edit : RemoveEdits(*element))
            edits.push_back(std::move(edit));
    }
    return Command(document, Localize(QStringLiteral("qr1344"), QStringLiteral("Удаление")),
                   std::move(edits));
}

TCommand MoveObjects(TTemplateDocument& document, const std::vector<TXmlNode*>& objects,
                     QPointF delta, int gesture)
{
    std::vector<TNodeEdit> edits;
    for (TXmlNode* object : objects)
        SetAll(edits, *object,
               ObjectRectAttributes(*object, ObjectRect(*object).translated(delta)));
    return Command(document, Localize(QStringLiteral("qr1345"), QStringLiteral("Перемещение")),
                   std::move(edits), gesture);
}

TCommand SetObjectRects(TTemplateDocument& document,
                        const std::vector<std::pair<TXmlNode*, QRectF>>& rects, int gesture)
{
    std::vector<TNodeEdit> edits;
    for (const auto& [object, rect] : rects)
        SetAll(edits, *object, ObjectRectAttributes(*object, rect));
    return Command(document,
                   Localize(QStringLiteral("qr1346"), QStringLiteral("Изменение размера")),
                   std::move(edits), gesture);
}

TCommand SetAttribute(TTemplateDocument& document, const std::vector<TXmlNode*>& elements,
                      const QString& name, const std::optional<QString>& value)
{
    std::vector<TNodeEdit> edits;
    for (TXmlNode* element : elements)
        edits.push_back(TNodeEdit::SetAttribute(Shared(*element), name, value));
    return Command(document,
                   Localize(QStringLiteral("qr1347"), QStringLiteral("Свойство %1")).arg(name),
                   std::move(edits));
}

TCommand SetElementText(TTemplateDocument& document, TXmlNode& element, const QString& text)
{
    std::vector<TNodeEdit> edits;
    for (const TXmlNode::Ptr& child : element.Children())
        edits.push_back(TNodeEdit::Remove(child));
    if (!text.isEmpty())
        edits.push_back(
            TNodeEdit::Insert(&element, 0, TXmlNode::Make(TXmlNode::Kind::Text, {}, text)));
    return Command(document, Localize(QStringLiteral("qr1348"), QStringLiteral("Текст")),
                   std::move(edits));
}

TCommand AddBand(TTemplateDocument& document, TXmlNode& owner, const QString& kind, double height,
                 TXmlNode* before)
{
    TXmlNode::Ptr band = TXmlNode::Element(kind);
    // A Group gets no Height; every other kind gets the given height.
    if (kind != u"Group")
        band->SetAttribute(QStringLiteral("Height"), NumberText(height));
    if (!before)
        before = BandPlace(owner, kind);
    return Command(document, Localize(QStringLiteral("qr1349"), QStringLiteral("Новый бэнд")),
                   InsertEdits(owner, {band}, before));
}

TCommand MoveBand(TTemplateDocument& document, TXmlNode& band, int step)
{
    TXmlNode& owner = *band.Parent();
    std::vector<TXmlNode*> bands;
    for (TXmlNode* child : owner.ChildElements()) {
        // Objects are skipped, so step counts in bands: -1 swaps with the previous band, +1 with
        // the next.
        if (!IsObjectElement(*child))
            bands.push_back(child);
    }
    const auto at = std::ranges::find(bands, &band) - bands.begin();
    const auto to = at + step;
    // A move past the first or last band gives no command.
    if (to < 0 || to >= static_cast<qsizetype>(bands.size()))
        return nullptr;
    TXmlNode* neighbour = bands[static_cast<size_t>(to)];
    TXmlNode* blank = BlankBefore(band);
    const qsizetype taken = blank ? 2 : 1;
    // Moving up inserts at the neighbour's indentation. Moving down inserts after the neighbour,
    // counted on the list with the band and its blank removed, since those removals come first.
    // Example: blank, A, blank, B, trailing blank; moving A down gives 3 + 1 − 2 = 2, which lands
    // after B.
    qsizetype index =
        step < 0 ? InsertionIndex(owner, neighbour) : owner.IndexOf(neighbour) + 1 - taken;
    std::vector<TNodeEdit> edits = RemoveEdits(band);
    if (blank)
        edits.push_back(TNodeEdit::Insert(&owner, index++, owner.ChildPtr(blank)));
    edits.push_back(TNodeEdit::Insert(&owner, index, Shared(band)));
    return Command(document, Localize(QStringLiteral("qr1350"), QStringLiteral("Порядок бэндов")),
                   std::move(edits));
}

TCommand SetBandHeight(TTemplateDocument& document, TXmlNode& band, double height, int gesture)
{
    return Command(document, Localize(QStringLiteral("qr1351"), QStringLiteral("Высота бэнда")),
                   {TNodeEdit::SetAttribute(Shared(band), QStringLiteral("Height"),
                                            NumberText(std::max(0.0, height)))},
                   gesture);
}

TCommand SetPageGeometry(TTemplateDocument& document, TXmlNode& page, const TPageGeometry& geometry)
{
    std::vector<TNodeEdit> edits;
    SetAll(edits, page, PageAttributes(geometry));
    return Command(document,
                   Localize(QStringLiteral("qr1352"), QStringLiteral("Параметры страницы")),
                   std::move(edits));
}

TCommand SetOrientation(TTemplateDocument& document, TXmlNode& page, bool landscape)
{
    TPageGeometry geometry = PageGeometry(page);
    // Sides are swapped only when the current shape differs from the one asked for. Example: 210 ×
    // 297 asked landscape becomes 297 × 210; a square page is unchanged either way.
    if ((geometry.size.width() > geometry.size.height()) != landscape)
        geometry.size.transpose();
    return SetPageGeometry(document, page, geometry);
}

std::variant<TCommand, TXmlError> ReplaceXml(TTemplateDocument& document, const QByteArray& xml)
{
    std::variant<TXmlNode::Ptr, TXmlError> parsed = ParseXml(xml);
    // A parse error is passed back unchanged, with its own line and column.
    if (TXmlError* error = std::get_if<TXmlError>(&parsed))
        return *error;
    TXmlNode::Ptr tree = std::get<TXmlNode::Ptr>(std::move(parsed));
    if (!tree->ChildElements().front()->IsElement(u"Report"))
        return TXmlError{1, 1,
                         Localize(QStringLiteral("qr1353"),
                                  QStringLiteral("корневой элемент шаблона должен быть «Report»"))};
    // The whole tree is exchanged in one edit, so undo restores the previous tree.
    return Command(document, Localize(QStringLiteral("qr1354"), QStringLiteral("Правка XML")),
                   {TNodeEdit::SwapDocument(std::move(tree))});
}

QByteArray CopyObjects(const std::vector<TXmlNode*>& objects)
{
    TXmlNode::Ptr document = TXmlNode::Make(TXmlNode::Kind::Document);
    // Declaration attributes on the document node, written by WriteXml before the root.
    document->SetAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    document->SetAttribute(QStringLiteral("encoding"), QStringLiteral("UTF-8"));
    TXmlNode::Ptr root = TXmlNode::Element(QStringLiteral("TaskvaneObjects"));
    for (const TXmlNode* object : objects) {
        root->AppendChild(Blank(QStringLiteral("\n  ")));
        // Clones, so the copy is independent of the template's tree.
        root->AppendChild(object->Clone());
    }
    root->AppendChild(Blank(QStringLiteral("\n")));
    document->AppendChild(root);
    return WriteXml(*document);
}

std::variant<TCommand, TXmlError> PasteObjects(TTemplateDocument& document, TXmlNode& band,
                                               const QByteArray& fragment)
{
    std::variant<TXmlNode::Ptr, TXmlError> parsed = ParseXml(fragment);
    if (TXmlError* error = std::get_if<TXmlError>(&parsed))
        return *error;
    const TXmlNode* root = std::get<TXmlNode::Ptr>(parsed)->ChildElements().front();
    const QString refused =
        Localize(QStringLiteral("qr1355"), QStringLiteral("в буфере обмена нет объектов шаблона"));
    if (!root->IsElement(u"TaskvaneObjects"))
        return TXmlError{1, 1, refused};
    std::vector<TXmlNode::Ptr> objects;
    // Any non-object child refuses the whole paste, so nothing is pasted partly.
    for (const TXmlNode* object : root->ChildElements()) {
        if (!IsObjectElement(*object))
            return TXmlError{1, 1, refused};
        objects.push_back(object->Clone());
    }
    // The clones go after the band's last object, since InsertElements places objects by
    // ObjectPlace.
    return InsertElements(document, band, std::move(objects));
}
