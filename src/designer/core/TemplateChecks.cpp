/*
 * Finds what the report engine would refuse or misprint in a template and ties each finding to an
 * element. TChecker::Run first gives the whole XML to the engine's reader and maps an error's line
 * back to an element. It then walks every placed band of every page with the names that band's
 * texts may use. Each object's rectangle is held against the page width and band height, and its
 * placeholders, condition and chart fields are evaluated in a TCheckScope that records unknown
 * names and sums over text fields. Findings collect in entries_ in the order found, each labelled
 * by DescribeElement.
 */
#include "TemplateChecks.h"

#include "ExpressionNode.h"
#include "ObjectXml.h"
#include "Placeholders.h"
#include "ReportError.h"
#include "ReportTemplateXml.h"
#include "TemplateGeometry.h"
#include "TemplateSchema.h"
#include "TfrxResources.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

// Lengths closer than this are taken as equal: numbers written with few decimals.
constexpr double Tolerance = 1e-6;

// The names a band's texts can use, and which of them are numbers.
struct TNames {
    // Keys are case-folded so lookups ignore case; a later Add of the same folded name replaces
    // the earlier flag.
    QHash<QString, bool> known; // case-folded name → number
    // When set, every check of a name passes, because a data set whose columns could not be looked
    // up may supply any of them.
    bool open = false;          // some data set's columns are unknown: any name may be a field

    void Add(const QString& name, bool number) { known.insert(name.toCaseFolded(), number); }
};

// Evaluates as the engine does, with a value of the right kind for each
// known name, and notes what names nothing and totals over texts.
class TCheckScope : public TExpressionScope {
public:
    explicit TCheckScope(const TNames& names) : names_(names) {}

    std::optional<QVariant> Value(QStringView name) const override
    {
        const auto found = names_.known.constFind(name.toString().toCaseFolded());
        if (found != names_.known.constEnd())
            return *found ? QVariant(1.0) : QVariant(QStringLiteral("x"));
        if (names_.open)
            return QVariant(1.0);
        // Only the first unknown name per evaluation is kept, so one expression gives at most one
        // such message.
        if (unknown.isEmpty())
            unknown = name.toString();
        return std::nullopt;
    }

    // Only SUM and AVG over a bare name are inspected; MIN, MAX, COUNT and totals over a compound
    // argument are evaluated without this check. The argument itself is still evaluated, so
    // unknown names inside it are noted by Value.
    std::optional<QVariant> Total(const TTotalCall& total) const override
    {
        const bool summed =
            total.function == TAggregateFunction::Sum || total.function == TAggregateFunction::Avg;
        if (summed && total.argument && total.argument->kind == TExpressionNode::Kind::Name) {
            const auto found = names_.known.constFind(total.argument->name.toCaseFolded());
            // A field not in known is not flagged here; Value reports it when the argument is
            // evaluated.
            if (found != names_.known.constEnd() && !*found && notNumber.isEmpty())
                notNumber = total.argument->name;
        }
        return EvaluateTotalArgument(total, *this);
    }

    const TValueFormatter& Formatter() const override { return formatter_; }

    // Mutable because the engine calls Value and Total through a const scope; CheckExpression
    // reads them after Evaluate returns.
    mutable QString unknown;
    mutable QString notNumber;

private:
    const TNames& names_;
    // A fixed C locale with day.month.year and 24-hour patterns, so evaluation does not depend on
    // the user's locale.
    TValueFormatter formatter_{QLocale::c(), QStringLiteral("dd.MM.yyyy"),
                               QStringLiteral("hh:mm:ss")};
};

// Checks one document; each TChecker is used for a single Run, since entries_ and variables_ are
// never cleared.
class TChecker {
public:
    TChecker(const TTemplateDocument& document, const TColumnsLookup& columns)
        : document_(document), columns_(columns)
    {}

    // The engine's reader runs first, so its error, if any, comes first in the list. Without a
    // Report root only that verdict is returned.
    QList<TCheckEntry> Run()
    {
        ReadByEngine();
        const TXmlNode* report = document_.Report();
        if (!report || !report->IsElement(u"Report"))
            return entries_;
        // Template variables are always text; a Variable without Name adds an empty name.
        for (const TXmlNode* variable : report->ChildElements(u"Variable"))
            variables_.Add(variable->Attribute(u"Name").value_or(QString()), false);
        // Built-ins are added after the template's variables, so a variable named, say, "page" in
        // any case is replaced by the built-in and taken as a number.
        for (const char16_t* builtIn : {u"Line", u"Page", u"TotalPages"})
            variables_.Add(QString::fromUtf16(builtIn), true);
        for (const char16_t* builtIn : {u"Date", u"Time"})
            variables_.Add(QString::fromUtf16(builtIn), false);
        for (const TXmlNode* page : document_.Pages())
            CheckPage(*page);
        return entries_;
    }

private:
    void Add(const TXmlNode* element, const QString& message)
    {
        entries_ << TCheckEntry{element,
                                element ? DescribeElement(*element) + QStringLiteral(": ") + message
                                        : message};
    }

    // The engine's own verdict, put on the element its line names.
    void ReadByEngine()
    {
        // Filled by Xml with the line each element starts on, which is how an engine error's line
        // is traced back to an element.
        QHash<const TXmlNode*, qint64> lines;
        const QByteArray xml = document_.Xml(&lines);
        try {
            (void)ReadReportTemplate(xml);
        } catch (const ReportError& error) {
            // Matches messages that begin "line N, column M: "; that prefix is stripped from the
            // entry. Other messages are kept whole with no element.
            static const QRegularExpression place(QStringLiteral("^line (\\d+), column \\d+: "));
            const QRegularExpressionMatch match = place.match(error.Message());
            const TXmlNode* element = nullptr;
            if (match.hasMatch()) {
                const qint64 line = match.captured(1).toLongLong();
                qint64 best = 0;
                for (auto at = lines.constBegin(); at != lines.constEnd(); ++at) {
                    if (at.value() <= line && at.value() >= best) {
                        // Of elements on one line, the innermost, written last.
                        if (at.value() > best || !element || Depth(at.key()) > Depth(element))
                            element = at.key();
                        best = at.value();
                    }
                }
            }
            // The entry is added even when no element matched, with element null.
            Add(element,
                match.hasMatch() ? error.Message().mid(match.capturedLength()) : error.Message());
        }
    }

    // Counts the node itself and every ancestor, so a child is always deeper than its parent.
    static int Depth(const TXmlNode* node)
    {
        int depth = 0;
        for (; node; node = node->Parent())
            ++depth;
        return depth;
    }

    // The fields of a data band; false where they are not known.
    bool AddFields(const TXmlNode& data, TNames& names) const
    {
        // An explicit Columns list gives names only; all are taken as text, whatever the data
        // holds.
        if (const std::optional<QString> columns = data.Attribute(u"Columns")) {
            for (const QString& column : columns->split(u';'))
                names.Add(column, false);
            return true;
        }
        // A DataSet whose lookup is absent or returns nothing makes the fields unknown. A band
        // with neither Columns nor DataSet counts as known with no fields.
        if (const std::optional<QString> dataSet = data.Attribute(u"DataSet")) {
            const std::optional<QList<TColumnInfo>> known =
                columns_ ? columns_(*dataSet) : std::nullopt;
            if (!known)
                return false;
            for (const TColumnInfo& column : *known)
                names.Add(column.name, column.number);
        }
        return true;
    }

    // What the texts of a band can name: the fields of the data bands it is
    // in, or, outside any, of every data band of the page (totals run over them).
    TNames NamesOf(const TXmlNode& band, const TXmlNode& page) const
    {
        // Starts from a copy of the variables, so fields of the same folded name replace their
        // flags for this band only.
        TNames names = variables_;
        std::vector<const TXmlNode*> data;
        // Collects the band itself when it is a Data band, and each Data band enclosing it up to
        // the page.
        for (const TXmlNode* up = &band; up && up != &page; up = up->Parent()) {
            if (up->IsElement(u"Data"))
                data.push_back(up);
        }
        // A band outside every Data band, such as a page header or summary, may total over any
        // data band of the page, so all their fields count.
        if (data.empty())
            CollectData(page, data);
        for (const TXmlNode* each : data) {
            if (!AddFields(*each, names))
                names.open = true;
        }
        return names;
    }

    // Depth-first over Data children only, so Data bands nested in other kinds of element are not
    // collected.
    static void CollectData(const TXmlNode& owner, std::vector<const TXmlNode*>& data)
    {
        for (const TXmlNode* child : owner.ChildElements(u"Data")) {
            data.push_back(child);
            CollectData(*child, data);
        }
    }

    void CheckPage(const TXmlNode& page)
    {
        const TPageGeometry geometry = PageGeometry(page);
        for (const TPlacedBand& placed : PlacedBands(page)) {
            // Names are built once per band and shared by all its objects and its group field.
            const TNames names = NamesOf(*placed.band, page);
            for (const TXmlNode* object : placed.band->ChildElements()) {
                // Nested bands are placed bands of their own, so only objects are checked here.
                if (!IsObjectElement(*object))
                    continue;
                CheckPlace(*object, geometry, placed.height);
                CheckNames(*object, names);
            }
            // Bands whose parent is a Group reach CheckGroupFields; only a Header there has its
            // group's Field checked.
            if (placed.band->IsElement(u"Data") || placed.band->Parent()->IsElement(u"Group"))
                CheckGroupFields(*placed.band, names);
        }
    }

    void CheckPlace(const TXmlNode& object, const TPageGeometry& page, double bandHeight)
    {
        const QRectF rect = ObjectRect(object);
        // Tolerance lets values that round on writing pass. Example: with 190 mm between margins,
        // a right edge of 190.0000005 passes, 190.01 does not.
        if (rect.left() < -Tolerance || rect.right() > page.BandWidth() + Tolerance)
            Add(&object, Localize(QStringLiteral("qr1356"),
                                  QStringLiteral("выходит за поля страницы (ширина между полями "
                                                 "%1 мм)"))
                             .arg(NumberText(page.BandWidth())));
        // Vertical place is measured inside the band, from 0 to its placed height.
        if (rect.top() < -Tolerance || rect.bottom() > bandHeight + Tolerance)
            Add(&object, Localize(QStringLiteral("qr1357"),
                                  QStringLiteral("пересекает край бэнда (высота бэнда %1 мм)"))
                             .arg(NumberText(bandHeight)));
    }

    void CheckNames(const TXmlNode& object, const TNames& names)
    {
        if (object.IsElement(u"Text")) {
            const TPlaceholderText text(object.Text());
            for (const TPlaceholderText::TPlaceholder& placeholder : text.Placeholders())
                CheckPlaceholder(object, placeholder, names);
            // A condition that fails to parse is skipped here, since the engine's reader has
            // already reported it.
            if (const std::optional<QString> condition = object.Attribute(u"Condition")) {
                try {
                    CheckExpression(object, ParseCondition(*condition), *condition, names);
                } catch (const ReportError&) {
                    // The engine's reader has said why.
                }
            }
        } else if (object.IsElement(u"Chart") && !object.Attribute(u"DataSet")) {
            CheckField(object, object.Attribute(u"Category"), names);
            for (const TXmlNode* series : object.ChildElements(u"Series"))
                CheckField(object, series->Attribute(u"Field"), names);
        }
    }

    void CheckGroupFields(const TXmlNode& band, const TNames& names)
    {
        // Reported on the Group element, not on the header band.
        if (band.Parent()->IsElement(u"Group") && band.IsElement(u"Header"))
            CheckField(*band.Parent(), band.Parent()->Attribute(u"Field"), names);
    }

    void CheckField(const TXmlNode& element, const std::optional<QString>& field,
                    const TNames& names)
    {
        // An absent attribute is not a finding, and open names accept any field.
        if (field && !names.open && !names.known.contains(field->toCaseFolded()))
            Add(&element,
                Localize(QStringLiteral("qr1358"), QStringLiteral("нет поля «%1»")).arg(*field));
    }

    void CheckPlaceholder(const TXmlNode& object, const TPlaceholderText::TPlaceholder& placeholder,
                          const TNames& names)
    {
        // A bracket holding a known name shows it, whatever it looks like.
        if (names.open || names.known.contains(placeholder.source.toCaseFolded()))
            return;
        // A placeholder that does not parse is printed as written, and the parser's error is
        // quoted.
        if (!placeholder.expression) {
            Add(&object, Localize(QStringLiteral("qr1359"),
                                  QStringLiteral("%1 не читается (%2) и будет напечатано как "
                                                 "написано"))
                             .arg(placeholder.written, placeholder.error));
            return;
        }
        CheckExpression(object, *placeholder.expression, placeholder.written, names);
    }

    void CheckExpression(const TXmlNode& object, const TExpression& expression,
                         const QString& written, const TNames& names)
    {
        // A new scope per expression, so unknown and notNumber start empty each time; the value
        // itself is discarded.
        const TCheckScope scope(names);
        (void)expression.Evaluate(scope);
        if (!scope.unknown.isEmpty())
            Add(&object, Localize(QStringLiteral("qr1360"),
                                  QStringLiteral("в %1 имя «%2» ничего не называет: нет такого "
                                                 "поля или переменной"))
                             .arg(written, scope.unknown));
        if (!scope.notNumber.isEmpty())
            Add(&object, Localize(QStringLiteral("qr1361"),
                                  QStringLiteral("в %1 итог по полю «%2», которое не число"))
                             .arg(written, scope.notNumber));
    }

    const TTemplateDocument& document_;
    // A reference to the caller's lookup; CheckTemplate keeps it alive for the whole Run.
    const TColumnsLookup& columns_;
    TNames variables_;
    QList<TCheckEntry> entries_;
};

// The localized kind name; bands without their own word name the element, and unknown elements are
// shown as their name in quotes.
QString KindWord(const TXmlNode& element)
{
    const QString name = element.Name();
    if (name == u"Text")
        return Localize(QStringLiteral("qr1362"), QStringLiteral("Текст"));
    if (name == u"Line")
        return Localize(QStringLiteral("qr1363"), QStringLiteral("Линия"));
    if (name == u"Shape")
        return Localize(QStringLiteral("qr1364"), QStringLiteral("Фигура"));
    if (name == u"Picture")
        return Localize(QStringLiteral("qr1365"), QStringLiteral("Рисунок"));
    if (name == u"Chart")
        return Localize(QStringLiteral("qr1366"), QStringLiteral("Диаграмма"));
    if (name == u"Group")
        return Localize(QStringLiteral("qr1367"), QStringLiteral("Группа"));
    if (name == u"Data")
        return Localize(QStringLiteral("qr1368"), QStringLiteral("Бэнд данных"));
    if (IsBandElement(element))
        return Localize(QStringLiteral("qr1369"), QStringLiteral("Бэнд %1")).arg(name);
    return QStringLiteral("«%1»").arg(name);
}

} // namespace

// The checker lives only for this call; entries hold pointers into the document, valid while its
// tree is not changed.
QList<TCheckEntry> CheckTemplate(const TTemplateDocument& document, const TColumnsLookup& columns)
{
    return TChecker(document, columns).Run();
}

QString DescribeElement(const TXmlNode& element)
{
    QString description = KindWord(element);
    if (element.IsElement(u"Text")) {
        QString text = element.Text().simplified();
        // Longer texts are cut to 29 characters plus an ellipsis, 30 in all.
        if (text.size() > 30)
            text = text.left(29) + u'…';
        description += QStringLiteral(" «%1»").arg(text);
    } else if (element.IsElement(u"Group")) {
        description += QStringLiteral(" «%1»").arg(element.Attribute(u"Field").value_or(QString()));
    } else if (element.IsElement(u"Data")) {
        // A Data band is named by DataSet, else by Source, and then returned at once without the
        // position suffix.
        for (const QStringView source : {u"DataSet", u"Source"}) {
            if (const std::optional<QString> name = element.Attribute(source))
                return description + QStringLiteral(" «%1»").arg(*name);
        }
    }
    // Objects add their top-left corner in millimetres from ObjectRect.
    if (IsObjectElement(element)) {
        const QRectF rect = ObjectRect(element);
        description += Localize(QStringLiteral("qr1370"), QStringLiteral(" (%1; %2 мм)"))
                           .arg(NumberText(rect.left()), NumberText(rect.top()));
    }
    return description;
}
