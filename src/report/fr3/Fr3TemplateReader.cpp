#include "Fr3TemplateReader.h"

#include "Fr3Element.h"
#include "Fr3Expression.h"
#include "Fr3Formats.h"
#include "Fr3Values.h"
#include "Picture.h"
#include "ReportError.h"
#include "ReportValues.h"
#include "SqlParameters.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

namespace {

const QString ReportTitle = QStringLiteral("TfrxReportTitle");
const QString ReportSummary = QStringLiteral("TfrxReportSummary");
const QString PageHeader = QStringLiteral("TfrxPageHeader");
const QString PageFooter = QStringLiteral("TfrxPageFooter");
const QString Header = QStringLiteral("TfrxHeader");
const QString Footer = QStringLiteral("TfrxFooter");
const QString MasterData = QStringLiteral("TfrxMasterData");
const QString DetailData = QStringLiteral("TfrxDetailData");
const QString SubdetailData = QStringLiteral("TfrxSubdetailData");
const QString GroupHeader = QStringLiteral("TfrxGroupHeader");
const QString GroupFooter = QStringLiteral("TfrxGroupFooter");
const QString Child = QStringLiteral("TfrxChild");

bool IsBand(const QString& kind)
{
    static const QSet<QString> bands{ReportTitle,
                                     ReportSummary,
                                     PageHeader,
                                     PageFooter,
                                     Header,
                                     Footer,
                                     MasterData,
                                     DetailData,
                                     SubdetailData,
                                     GroupHeader,
                                     GroupFooter,
                                     Child,
                                     QStringLiteral("TfrxColumnHeader"),
                                     QStringLiteral("TfrxColumnFooter"),
                                     QStringLiteral("TfrxOverlay")};
    return bands.contains(kind);
}

int DataLevel(const QString& kind)
{
    if (kind == MasterData)
        return 0;
    if (kind == DetailData)
        return 1;
    if (kind == SubdetailData)
        return 2;
    return -1;
}

// Attributes that change nothing on the printed page.
bool IsHarmless(const QString& name)
{
    static const QSet<QString> names{QStringLiteral("Name"),
                                     QStringLiteral("Left"),
                                     QStringLiteral("Top"),
                                     QStringLiteral("Width"),
                                     QStringLiteral("Height"),
                                     QStringLiteral("ParentFont"),
                                     QStringLiteral("Font.Charset"),
                                     QStringLiteral("Font.Pitch"),
                                     QStringLiteral("Font.Quality"),
                                     QStringLiteral("Tag"),
                                     QStringLiteral("TagStr"),
                                     QStringLiteral("Restrictions"),
                                     QStringLiteral("Description"),
                                     QStringLiteral("Hint"),
                                     QStringLiteral("ShowHint"),
                                     QStringLiteral("Cursor"),
                                     QStringLiteral("URL"),
                                     QStringLiteral("GapX"),
                                     QStringLiteral("GapY"),
                                     QStringLiteral("Printable"),
                                     QStringLiteral("FillType"),
                                     QStringLiteral("Fill.ForeColor"),
                                     QStringLiteral("Fill.Style"),
                                     QStringLiteral("Frame.Style"),
                                     QStringLiteral("PaperSize"),
                                     QStringLiteral("Bin"),
                                     QStringLiteral("IniFile"),
                                     QStringLiteral("OldStyleProgress"),
                                     QStringLiteral("StoreInDFM"),
                                     QStringLiteral("LargeDesignHeight"),
                                     QStringLiteral("Wysiwyg"),
                                     QStringLiteral("BinOtherPages"),
                                     QStringLiteral("Duplex"),
                                     QStringLiteral("HGuides.Text"),
                                     QStringLiteral("VGuides.Text"),
                                     QStringLiteral("ColumnWidth"),
                                     QStringLiteral("ColumnPositions.Text"),
                                     QStringLiteral("AllowSplit"),
                                     QStringLiteral("DataField"),
                                     QStringLiteral("OutlineText"),
                                     QStringLiteral("Visible"),
                                     QStringLiteral("ExportIndex")};
    return names.contains(name) || name.startsWith(u"Highlight.");
}

// The attributes of one element, each marked as it is used; those left
// unused at the end are reported, so that nothing goes missing unseen.
class TUse {
public:
    explicit TUse(const TFr3Element& element) : element_(element) {}

    std::optional<QString> Take(QStringView name)
    {
        const QString* value = element_.Find(name);
        if (!value)
            return std::nullopt;
        used_.insert(name.toString());
        return *value;
    }
    QString Text(QStringView name, const QString& fallback = {})
    {
        return Take(name).value_or(fallback);
    }
    const TFr3Element& Element() const { return element_; }
    QStringList Unused() const
    {
        QStringList unused;
        for (const auto& [name, value] : element_.attributes) {
            if (!used_.contains(name) && !IsHarmless(name) && !name.startsWith(u"On"))
                unused << QStringLiteral("%1=\"%2\"").arg(name, value.left(40));
        }
        return unused;
    }

private:
    const TFr3Element& element_;
    QSet<QString> used_;
};

struct TFontDefaults {
    QString family = QStringLiteral("Arial");
    double size = DefaultFontSize;
    int style = 0;
    QColor color = Qt::black;
};

struct TDataSetInfo {
    QString name; // the name expressions and bands use
    bool hasQuery = false;
};

constexpr double LargestLength = 100000; // millimetres

class TFr3Reader {
public:
    TFr3Reader(const TFr3Element& root, const TSideQueryLookup& sideQueries)
        : root_(root), sideQueries_(sideQueries)
    {}

    TTemplateReading Read()
    {
        TUse use(root_);
        reading_.report.name = use.Text(u"ReportOptions.Name");
        use.Take(u"Version");
        use.Take(u"ScriptLanguage");
        for (const auto& [name, value] : root_.attributes) {
            if (name.startsWith(u"ReportOptions.") || name.startsWith(u"PreviewOptions.") ||
                name.startsWith(u"PrintOptions.") || name.startsWith(u"EngineOptions."))
                use.Take(name);
        }
        if (const std::optional<QString> script = use.Take(u"ScriptText.Text");
            script && !IsEmptyScript(*script))
            LeaveOut(root_, QStringLiteral("the script (ScriptText) is not run"));
        ReportUnused(use);
        ReportHandlers(root_);
        for (const TFr3Element& child : root_.children) {
            if (child.kind == u"TfrxDataPage")
                ReadDataPage(child);
        }
        for (const TFr3Element& child : root_.children) {
            if (child.kind == u"Datasets")
                ReadDataSetList(child);
        }
        bool pageRead = false;
        for (const TFr3Element& child : root_.children) {
            if (child.kind == u"Variables") {
                ReadVariables(child);
            } else if (child.kind == u"TfrxReportPage") {
                ReadPage(child);
                pageRead = true;
            } else if (child.kind != u"TfrxDataPage" && child.kind != u"Datasets") {
                LeaveOut(child,
                         QStringLiteral("the element %1 is not carried over").arg(child.kind));
            }
        }
        if (!pageRead)
            throw ReportError(QStringLiteral("the template has no page (TfrxReportPage)"));
        return std::move(reading_);
    }

private:
    static bool IsEmptyScript(const QString& script)
    {
        QString bare = script;
        bare.remove(QRegularExpression(QStringLiteral("\\s")));
        return bare.isEmpty() || bare.compare(u"beginend.", Qt::CaseInsensitive) == 0;
    }

    static QString NameOf(const TFr3Element& element)
    {
        const QString name =
            element.Value(element.kind == u"TfrxReport" ? u"ReportOptions.Name" : u"Name");
        return name.isEmpty() ? element.kind : name;
    }

    void LeaveOut(const TFr3Element& element, const QString& what)
    {
        reading_.leftOut.append({element.line, NameOf(element), what});
    }

    void LeaveOut(const TFr3Element& element, const QString& object, const QString& what)
    {
        reading_.leftOut.append({element.line, object, what});
    }

    void ReportUnused(const TUse& use)
    {
        for (const QString& attribute : use.Unused())
            LeaveOut(use.Element(),
                     QStringLiteral("the attribute %1 is not carried over").arg(attribute));
    }

    void ReportHandlers(const TFr3Element& element)
    {
        for (const auto& [name, value] : element.attributes) {
            if (name.startsWith(u"On") && !value.isEmpty())
                LeaveOut(element,
                         QStringLiteral("the event handler %1 (%2) is not run").arg(name, value));
        }
    }

    // --- data ---

    void ReadDataPage(const TFr3Element& page)
    {
        // TfrxADODatabase, TfrxFDDatabase, a UniDAC connection...
        QStringList databases;
        for (const TFr3Element& component : page.children) {
            if (component.kind.contains(u"Database") || component.kind.contains(u"Connection"))
                databases << component.Value(u"Name");
        }
        for (const TFr3Element& component : page.children) {
            ReportHandlers(component);
            const QString* sql = component.Find(u"SQL.Text");
            if (!sql)
                sql = component.Find(u"SQL");
            if (sql)
                ReadQuery(component, *sql, databases);
        }
    }

    void ReadQuery(const TFr3Element& component, const QString& sql, const QStringList& databases)
    {
        TDataSetDefinition dataSet;
        const QString componentName = component.Value(u"Name");
        dataSet.name = component.Value(u"UserName");
        if (dataSet.name.isEmpty())
            dataSet.name = componentName;
        for (const QStringView attribute : {u"Database", u"Connection", u"DatabaseName"}) {
            if (dataSet.connection.isEmpty())
                dataSet.connection = component.Value(attribute);
        }
        if (dataSet.connection.isEmpty() && databases.size() == 1)
            dataSet.connection = databases.first();
        if (dataSet.connection.isEmpty()) {
            dataSet.connection = dataSet.name;
            LeaveOut(component, QStringLiteral("the query names no database component: it runs "
                                               "on the connection %1")
                                    .arg(dataSet.name));
        }
        dataSet.sql = sql.trimmed();
        if (dataSet.sql.isEmpty())
            return; // a query with no text fills nothing: as if the host program did
        for (const TFr3Element& list : component.children) {
            if (list.kind == u"Parameters" || list.kind == u"Params") {
                for (const TFr3Element& item : list.children)
                    BindParameter(component, item, dataSet);
            }
        }
        if (reading_.report.FindDataSet(dataSet.name)) {
            LeaveOut(component,
                     QStringLiteral("a second data set named %1 is left out").arg(dataSet.name));
            return;
        }
        dataSetNames_.insert(componentName.toCaseFolded(), dataSet.name);
        dataSetNames_.insert(dataSet.name.toCaseFolded(), dataSet.name);
        reading_.report.dataSets << dataSet;
    }

    // Our parameters bind by name to the master row's fields and the
    // variables: a parameter given by another name is renamed in the SQL, a
    // constant becomes a variable of the parameter's name.
    void BindParameter(const TFr3Element& component, const TFr3Element& item,
                       TDataSetDefinition& dataSet)
    {
        const QString name = item.Value(u"Name");
        QString expression = item.Value(u"Expression");
        if (expression.isEmpty())
            expression = item.Value(u"Value");
        if (name.isEmpty() || expression.trimmed().isEmpty())
            return;
        if (const std::optional<QString> bound = Fr3ReferencedName(expression)) {
            if (bound->compare(name, Qt::CaseInsensitive) != 0) {
                if (IsPlainName(*bound))
                    dataSet.sql = RenamedParameter(dataSet.sql, name, *bound);
                else
                    LeaveOut(component,
                             QStringLiteral(
                                 "the parameter %1 is bound to %2, which no parameter can be named")
                                 .arg(name, *bound));
            }
            return;
        }
        if (const std::optional<QString> constant = Literal(expression)) {
            if (!reading_.report.variables.Find(name))
                reading_.report.variables.Set(name, *constant);
            return;
        }
        LeaveOut(component,
                 QStringLiteral("the parameter %1 = %2 is not computed").arg(name, expression));
    }

    static bool IsPlainName(const QString& name)
    {
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        return plain.match(name).hasMatch();
    }

    static QString RenamedParameter(const QString& sql, const QString& from, const QString& to)
    {
        if (!SqlParameterNames(sql).contains(from))
            return sql;
        QString renamed = sql;
        const QRegularExpression use(QStringLiteral("(?<![:A-Za-z0-9_]):%1(?![A-Za-z0-9_])")
                                         .arg(QRegularExpression::escape(from)));
        renamed.replace(use, u':' + to);
        return renamed;
    }

    // A quoted text or a number, as the value it stands for.
    static std::optional<QString> Literal(const QString& expression)
    {
        const QString text = expression.trimmed();
        if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\'')) {
            QString inner = text.sliced(1, text.size() - 2);
            if (inner.contains(QRegularExpression(QStringLiteral("(^|[^'])'([^']|$)"))))
                return std::nullopt; // two texts joined: an expression
            return inner.replace(QStringLiteral("''"), QStringLiteral("'"));
        }
        if (Fr3Number(text) && !text.contains(u','))
            return text;
        return std::nullopt;
    }

    void ReadDataSetList(const TFr3Element& list)
    {
        for (const TFr3Element& item : list.children)
            RequireDataSet(item, item.Value(u"DataSetName").isEmpty() ? item.Value(u"DataSet")
                                                                      : item.Value(u"DataSetName"));
    }

    // The name of the data set `reference` names, given one where the file has no query for it.
    QString RequireDataSet(const TFr3Element& user, const QString& reference)
    {
        if (reference.isEmpty())
            return {};
        if (const auto known = dataSetNames_.constFind(reference.toCaseFolded());
            known != dataSetNames_.constEnd())
            return *known;
        dataSetNames_.insert(reference.toCaseFolded(), reference);
        if (const std::optional<QString> side =
                sideQueries_ ? sideQueries_(reference) : std::nullopt) {
            TDataSetDefinition dataSet = SideQuery(user, reference, *side);
            if (!dataSet.sql.isEmpty()) {
                reading_.report.dataSets << dataSet;
                return reference;
            }
        }
        reading_.dataSetsWithoutQuery << reference;
        LeaveOut(user, reference,
                 QStringLiteral("the data set %1 has no query: the host program filled it")
                     .arg(reference));
        return reference;
    }

    // "-- connection: NAME" on its first line, then the SQL.
    TDataSetDefinition SideQuery(const TFr3Element& user, const QString& name, const QString& text)
    {
        static const QRegularExpression first(
            QStringLiteral("^\\s*--\\s*connection:\\s*(\\S.*?)\\s*$"),
            QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
        const qsizetype lineEnd = text.indexOf(u'\n');
        const QString firstLine = lineEnd < 0 ? text : text.left(lineEnd);
        const QRegularExpressionMatch match = first.match(firstLine);
        if (!match.hasMatch()) {
            LeaveOut(
                user, name,
                QStringLiteral("the query kept for %1 does not begin with \"-- connection: NAME\"")
                    .arg(name));
            return {};
        }
        return {name, match.captured(1), text.sliced(firstLine.size()).trimmed()};
    }

    void ReadVariables(const TFr3Element& list)
    {
        for (const TFr3Element& item : list.children) {
            const QString name = item.Value(u"Name");
            if (name.isEmpty() || name.startsWith(u' '))
                continue; // a category of the designer's list
            const QString value = item.Value(u"Value");
            if (value.trimmed().isEmpty()) {
                reading_.report.variables.Set(name, QString());
            } else if (const std::optional<QString> literal = Literal(value)) {
                reading_.report.variables.Set(name, *literal);
            } else {
                reading_.report.variables.Set(name, QString());
                LeaveOut(
                    item,
                    QStringLiteral(
                        "the variable %1 = %2 is not computed: it is empty unless the run sets it")
                        .arg(name, value));
            }
        }
    }

    // --- pages and bands ---

    // Far beyond any paper, as in our own templates.
    static double Checked(const TUse& use, QStringView name, double millimetres)
    {
        if (std::abs(millimetres) > LargestLength)
            throw ReportError(QStringLiteral("line %1: %2 is beyond any paper")
                                  .arg(use.Element().line)
                                  .arg(name));
        return millimetres;
    }

    static double Pixels(TUse& use, QStringView name, double fallback = 0)
    {
        const std::optional<QString> text = use.Take(name);
        const std::optional<double> value = text ? Fr3Number(*text) : std::nullopt;
        return Checked(use, name, PixelsToMillimetres(value.value_or(fallback)));
    }

    // A size: below zero counts as none.
    static double PixelSize(TUse& use, QStringView name)
    {
        return std::max(0.0, Pixels(use, name));
    }

    static double Millimetres(TUse& use, QStringView name, double fallback)
    {
        const std::optional<QString> text = use.Take(name);
        const std::optional<double> value = text ? Fr3Number(*text) : std::nullopt;
        return std::max(0.0, Checked(use, name, value.value_or(fallback)));
    }

    static bool Flag(TUse& use, QStringView name, bool fallback)
    {
        const std::optional<QString> text = use.Take(name);
        const std::optional<bool> value = text ? Fr3Boolean(*text) : std::nullopt;
        return value.value_or(fallback);
    }

    TFontDefaults Font(TUse& use, const TFontDefaults& parent)
    {
        TFontDefaults font = parent;
        font.family = use.Text(u"Font.Name", font.family);
        if (const std::optional<QString> height = use.Take(u"Font.Height")) {
            if (const std::optional<double> pixels = Fr3Number(*height);
                pixels && *pixels != 0 && std::abs(*pixels) < 10000)
                font.size = std::abs(*pixels) * 72 / 96;
        }
        if (const std::optional<QString> style = use.Take(u"Font.Style"))
            font.style = style->toInt();
        if (const std::optional<QString> color = use.Take(u"Font.Color")) {
            if (const std::optional<QColor> value = Fr3Color(*color); value && value->isValid())
                font.color = *value;
        }
        return font;
    }

    void ReadPage(const TFr3Element& page)
    {
        TUse use(page);
        page_ = TTemplatePage();
        openData_.clear();
        pendingHeader_.reset();
        pendingGroups_.clear();
        TTemplatePage& report = page_;
        QSizeF size(Millimetres(use, u"PaperWidth", 210), Millimetres(use, u"PaperHeight", 297));
        if (use.Text(u"Orientation") == u"poLandscape" && size.width() < size.height())
            size.transpose();
        report.size = size;
        report.margins =
            QMarginsF(Millimetres(use, u"LeftMargin", 10), Millimetres(use, u"TopMargin", 10),
                      Millimetres(use, u"RightMargin", 10), Millimetres(use, u"BottomMargin", 10));
        pageFont_ = Font(use, TFontDefaults());
        const bool titleFirst = Flag(use, u"TitleBeforeHeader", true);
        ReportUnused(use);
        ReportHandlers(page);

        QHash<QString, const TFr3Element*> byName;
        QSet<QString> children;
        std::vector<const TFr3Element*> bands;
        for (const TFr3Element& child : page.children) {
            if (!IsBand(child.kind)) {
                LeaveOut(child, QStringLiteral("an object outside the bands is not printed"));
                continue;
            }
            byName.insert(child.Value(u"Name"), &child);
            if (!child.Value(u"Child").isEmpty())
                children.insert(child.Value(u"Child"));
        }
        for (const TFr3Element& child : page.children) {
            if (IsBand(child.kind) && !children.contains(child.Value(u"Name")))
                bands.push_back(&child);
        }
        std::stable_sort(bands.begin(), bands.end(),
                         [](const TFr3Element* a, const TFr3Element* b) {
                             return Fr3Number(a->Value(u"Top")).value_or(0) <
                                    Fr3Number(b->Value(u"Top")).value_or(0);
                         });
        bandsByName_ = &byName;
        std::optional<TReportBand> title;
        std::optional<TReportBand> summary;
        for (const TFr3Element* band : bands)
            PlaceBand(*band, title, summary);
        if (pendingHeader_ || !pendingGroups_.isEmpty())
            LeaveOut(page, QStringLiteral("a header with no data band below it is not printed"));
        if (title && report.pageHeader && titleFirst)
            LeaveOut(page, QStringLiteral("the report title prints below the page header, not "
                                          "above it (TitleBeforeHeader)"));
        if (title)
            report.body.prepend(*title);
        if (summary)
            report.body.append(*summary);
        bandsByName_ = nullptr;
        const double bodyHeight = report.size.height() - report.margins.top() -
                                  report.margins.bottom() -
                                  (report.pageHeader ? report.pageHeader->height : 0) -
                                  (report.pageFooter ? report.pageFooter->height : 0);
        if (report.size.width() <= report.margins.left() + report.margins.right() ||
            bodyHeight <= 0)
            throw ReportError(
                QStringLiteral(
                    "line %1: the margins, page header and page footer leave no room on the page")
                    .arg(page.line));
        reading_.report.pages.append(std::move(page_));
    }

    // The band with its chain of child bands, each printed right below its parent.
    TReportBand Band(const TFr3Element& element, QSet<QString> seen = {})
    {
        TUse use(element);
        TReportBand band;
        band.height = PixelSize(use, u"Height");
        const TFontDefaults font = Font(use, pageFont_);
        band.startNewPage = Flag(use, u"StartNewPage", false);
        // Read where the band's kind gives them a meaning; the band grows with
        // its stretching objects whatever "Stretched" says.
        for (const QStringView handled :
             {u"DataSet", u"DataSetName", u"Condition", u"ReprintOnNewPage", u"RowCount",
              u"KeepTogether", u"PrintOnFirstPage", u"PrintOnLastPage", u"Stretched"})
            use.Take(handled);
        const QString childName = use.Text(u"Child");
        ReportUnused(use);
        ReportHandlers(element);
        for (const TFr3Element& object : element.children)
            ReadObject(object, font, band);
        seen.insert(element.Value(u"Name"));
        if (!childName.isEmpty() && bandsByName_) {
            const TFr3Element* child = bandsByName_->value(childName);
            if (!child || seen.contains(childName))
                LeaveOut(element,
                         QStringLiteral("the child band %1 is not printed").arg(childName));
            else
                band.children.push_back(Band(*child, seen));
        }
        return band;
    }

    TDataBand& OpenData(size_t level)
    {
        TDataBand* data = &std::get<TDataBand>(page_.body[openData_[0]]);
        for (size_t i = 1; i <= level; ++i)
            data = &data->details[openData_[i]];
        return *data;
    }

    void PlaceBand(const TFr3Element& element, std::optional<TReportBand>& title,
                   std::optional<TReportBand>& summary)
    {
        const QString& kind = element.kind;
        TTemplatePage& report = page_;
        const auto sheets = [&]() {
            return TTemplatePage::TSheets{
                Fr3Boolean(element.Value(u"PrintOnFirstPage")).value_or(true),
                Fr3Boolean(element.Value(u"PrintOnLastPage")).value_or(true)};
        };
        const auto once = [&](std::optional<TReportBand>& slot) {
            if (slot)
                LeaveOut(element, QStringLiteral("a second %1 is not printed").arg(kind));
            else
                slot = Band(element);
        };
        if (kind == ReportTitle) {
            once(title);
        } else if (kind == ReportSummary) {
            once(summary);
        } else if (kind == PageHeader) {
            once(report.pageHeader);
            report.pageHeaderOn = sheets();
        } else if (kind == PageFooter) {
            once(report.pageFooter);
            report.pageFooterOn = sheets();
        } else if (kind == u"TfrxColumnHeader") {
            once(report.columnHeader);
        } else if (kind == u"TfrxColumnFooter") {
            once(report.columnFooter);
        } else if (kind == Header) {
            if (pendingHeader_)
                LeaveOut(element,
                         QStringLiteral("a second header above one data band is not printed"));
            else
                pendingHeader_ = Band(element);
        } else if (kind == GroupHeader) {
            PlaceGroupHeader(element);
        } else if (DataLevel(kind) >= 0) {
            PlaceData(element);
        } else if (kind == Footer) {
            PlaceFooter(element);
        } else if (kind == GroupFooter) {
            PlaceGroupFooter(element);
        } else {
            LeaveOut(element, QStringLiteral("the band kind %1 is not printed").arg(kind));
        }
    }

    void PlaceGroupHeader(const TFr3Element& element)
    {
        const QString condition = element.Value(u"Condition");
        const std::optional<QString> field = Fr3ReferencedName(condition);
        TGroupBand group;
        group.header = Band(element);
        if (!field) {
            LeaveOut(element,
                     QStringLiteral("the group condition %1 is no field: the group is left out")
                         .arg(condition));
            group.field.clear();
        } else {
            group.field = *field;
        }
        group.repeatHeader = Fr3Boolean(element.Value(u"ReprintOnNewPage")).value_or(false);
        group.keepTogether = Fr3Boolean(element.Value(u"KeepTogether")).value_or(false);
        pendingGroups_ << group;
    }

    void PlaceData(const TFr3Element& element)
    {
        const int level = DataLevel(element.kind);
        TDataBand data;
        data.row = Band(element);
        QString reference = element.Value(u"DataSetName");
        if (reference.isEmpty())
            reference = element.Value(u"DataSet");
        data.dataSet = RequireDataSet(element, reference);
        data.keepTogether = Fr3Boolean(element.Value(u"KeepTogether")).value_or(false);
        if (data.dataSet.isEmpty()) {
            // Printed RowCount times; with neither, the engine prints it never.
            const double rows = Fr3Number(element.Value(u"RowCount")).value_or(0);
            data.rowCount = rows >= 1 && rows <= 1e6 ? static_cast<qsizetype>(rows) : 0;
            if (data.rowCount == 0) {
                LeaveOut(element, QStringLiteral("a data band with no data set is not printed"));
                pendingHeader_.reset();
                pendingGroups_.clear();
                return;
            }
        }
        data.header = std::exchange(pendingHeader_, std::nullopt);
        for (TGroupBand& group : pendingGroups_) {
            if (!group.field.isEmpty())
                data.groups << group;
        }
        pendingGroups_.clear();
        const auto depth = static_cast<size_t>(level);
        if (depth > openData_.size()) {
            LeaveOut(element,
                     QStringLiteral(
                         "a detail band with no master band above it is printed as a master band"));
        }
        if (depth == 0 || openData_.empty() || depth > openData_.size()) {
            page_.body.append(std::move(data));
            openData_ = {static_cast<size_t>(page_.body.size() - 1)};
            return;
        }
        openData_.resize(depth);
        std::vector<TDataBand>& details = OpenData(depth - 1).details;
        details.push_back(std::move(data));
        openData_.push_back(details.size() - 1);
    }

    void PlaceFooter(const TFr3Element& element)
    {
        for (size_t level = openData_.size(); level-- > 0;) {
            TDataBand& data = OpenData(level);
            if (!data.footer) {
                data.footer = Band(element);
                openData_.resize(level + 1);
                return;
            }
        }
        LeaveOut(element, QStringLiteral("a footer with no data band above it is not printed"));
    }

    void PlaceGroupFooter(const TFr3Element& element)
    {
        for (size_t level = openData_.size(); level-- > 0;) {
            QList<TGroupBand>& groups = OpenData(level).groups;
            for (qsizetype g = groups.size(); g-- > 0;) {
                if (!groups[g].footer) {
                    groups[g].footer = Band(element);
                    return;
                }
            }
        }
        LeaveOut(element, QStringLiteral("a group footer with no group above it is not printed"));
    }

    // --- objects ---

    void ReadObject(const TFr3Element& element, const TFontDefaults& font, TReportBand& band)
    {
        if (Fr3Boolean(element.Value(u"Visible")) == false)
            return;
        ReportHandlers(element);
        for (const TFr3Element& part : element.children)
            LeaveOut(
                part, NameOf(element),
                QStringLiteral("the part %1 of the object is not carried over").arg(part.kind));
        QList<TTemplateObject>& objects = band.objects;
        if (element.kind == u"TfrxMemoView" || element.kind == u"TfrxSysMemoView") {
            if (const std::optional<TStretch> stretch = Stretch(element))
                band.stretch[objects.size()] = *stretch;
            objects << Memo(element, font);
        } else if (element.kind == u"TfrxLineView") {
            objects << Line(element);
        } else if (element.kind == u"TfrxShapeView") {
            objects << Shape(element);
        } else if (element.kind == u"TfrxPictureView") {
            objects << Picture(element);
        } else {
            objects << Placeholder(
                element,
                QStringLiteral("the object kind %1 is drawn as a placeholder").arg(element.kind));
        }
    }

    // "StretchMode": smActualHeight grows with the text, smMaxHeight to the band's bottom.
    std::optional<TStretch> Stretch(const TFr3Element& element)
    {
        const QString mode = element.Value(u"StretchMode");
        if (mode == u"smActualHeight")
            return TStretch::ToText;
        if (mode == u"smMaxHeight")
            return TStretch::ToBand;
        if (!mode.isEmpty() && mode != u"smDontStretch")
            LeaveOut(element, QStringLiteral("the stretch mode %1 is not carried out").arg(mode));
        return std::nullopt;
    }

    static Qt::Edges FrameEdges(int typ)
    {
        Qt::Edges edges;
        if (typ & 1)
            edges |= Qt::LeftEdge;
        if (typ & 2)
            edges |= Qt::RightEdge;
        if (typ & 4)
            edges |= Qt::TopEdge;
        if (typ & 8)
            edges |= Qt::BottomEdge;
        return edges;
    }

    // Frame.Width in pixels (1 when absent) and Frame.Color.
    static void Pen(TUse& use, double& width, QColor& color)
    {
        const std::optional<double> pixels =
            Fr3Number(use.Text(u"Frame.Width", QStringLiteral("1")));
        width = PixelsToMillimetres(pixels && *pixels >= 0 ? *pixels : 1);
        if (const std::optional<QColor> value = Fr3Color(use.Text(u"Frame.Color"));
            value && value->isValid())
            color = *value;
    }

    static std::optional<QColor> Fill(TUse& use)
    {
        std::optional<QColor> fill;
        for (const QStringView colour : {u"Color", u"Fill.BackColor"}) {
            if (const std::optional<QString> value = use.Take(colour)) {
                if (const std::optional<QColor> color = Fr3Color(*value))
                    fill = *color;
            }
        }
        return fill;
    }

    TShapeObject Shape(const TFr3Element& element)
    {
        TUse use(element);
        TShapeObject shape;
        shape.bounds = Bounds(use);
        const QString kind = use.Text(u"Shape", QStringLiteral("skRectangle"));
        static const QHash<QString, TShapeKind> kinds{
            {QStringLiteral("skRectangle"), TShapeKind::Rectangle},
            {QStringLiteral("skRoundRectangle"), TShapeKind::RoundedRectangle},
            {QStringLiteral("skEllipse"), TShapeKind::Ellipse},
            {QStringLiteral("skTriangle"), TShapeKind::Triangle},
            {QStringLiteral("skDiamond"), TShapeKind::Diamond}};
        if (kinds.contains(kind))
            shape.kind = kinds.value(kind);
        else
            LeaveOut(element, QStringLiteral("the shape %1 is drawn as a rectangle").arg(kind));
        Pen(use, shape.thickness, shape.color);
        if (const std::optional<QColor> fill = Fill(use))
            shape.fill = *fill;
        use.Take(u"Curve");
        ReportUnused(use);
        return shape;
    }

    // "Picture.PropData": the picture's class name (a length byte, then the
    // name), perhaps its size, then the image file itself, all in hex.
    TTemplateObject Picture(const TFr3Element& element)
    {
        TUse use(element);
        TPictureObject picture;
        picture.bounds = Bounds(use);
        picture.stretch = Flag(use, u"Stretched", true);
        picture.keepAspectRatio = Flag(use, u"KeepAspectRatio", true);
        picture.center = Flag(use, u"Center", false);
        use.Take(u"HightQuality");
        use.Take(u"Transparent");
        if (use.Text(u"Frame.Typ").toInt() != 0)
            LeaveOut(element, QStringLiteral("the frame around a picture is not drawn"));
        const QByteArray data = QByteArray::fromHex(use.Text(u"Picture.PropData").toLatin1());
        ReportUnused(use);
        if (data.isEmpty())
            return Placeholder(element, QStringLiteral("the picture holds no image"));
        QByteArray image = data;
        const auto nameLength = static_cast<qsizetype>(static_cast<unsigned char>(data[0]));
        if (nameLength > 0 && nameLength < data.size() && data[1] == 'T')
            image = data.sliced(1 + nameLength);
        for (qsizetype skip = 0; skip <= 8 && skip < image.size(); ++skip) {
            const QByteArrayView rest = QByteArrayView(image).sliced(skip);
            if (rest.startsWith("\x89PNG") || rest.startsWith("\xFF\xD8") ||
                rest.startsWith("BM")) {
                image = image.sliced(skip);
                break;
            }
        }
        try {
            picture.picture = TPicture::Decode(image);
        } catch (const ReportError& error) {
            return Placeholder(element,
                               QStringLiteral("the picture is not drawn: %1").arg(error.Message()));
        }
        return picture;
    }

    // Sizes below zero reach left of or above Left and Top.
    static QRectF Bounds(TUse& use)
    {
        return QRectF(Pixels(use, u"Left"), Pixels(use, u"Top"), Pixels(use, u"Width"),
                      Pixels(use, u"Height"))
            .normalized();
    }

    // A framed text with the object's name, where the object cannot be drawn.
    TTextObject Placeholder(const TFr3Element& element, const QString& why)
    {
        LeaveOut(element, why);
        TUse use(element);
        TTextObject text;
        text.bounds = Bounds(use);
        text.text = NameOf(element).replace(u'[', QStringLiteral("[["));
        text.frame = AllEdges;
        text.alignment = Qt::AlignCenter;
        text.fontSize = 8;
        return text;
    }

    static QString MemoText(TUse& use)
    {
        if (const std::optional<QString> text = use.Take(u"Text"))
            return *text;
        if (const std::optional<QString> text = use.Take(u"Memo.UTF8W"))
            return *text;
        if (const std::optional<QString> text = use.Take(u"Memo.UTF8")) {
            // UTF-8 bytes written one character each by older versions.
            const bool bytes =
                std::all_of(text->begin(), text->end(), [](QChar c) { return c.unicode() < 256; });
            if (bytes) {
                QStringDecoder utf8(QStringDecoder::Utf8);
                const QString decoded = utf8(text->toLatin1());
                if (!utf8.hasError())
                    return decoded;
            }
            return *text;
        }
        return use.Text(u"Memo.Text");
    }

    TTemplateObject Memo(const TFr3Element& element, const TFontDefaults& parentFont)
    {
        TUse use(element);
        TTextObject text;
        text.bounds = Bounds(use);
        const TFontDefaults font = Font(use, parentFont);
        text.fontFamily = font.family;
        text.fontSize = font.size;
        text.bold = font.style & 1;
        text.italic = font.style & 2;
        text.underline = font.style & 4;
        text.strikeOut = font.style & 8;
        text.color = font.color;
        text.alignment = Alignment(use);
        text.frame = FrameEdges(use.Text(u"Frame.Typ").toInt());
        Pen(use, text.frameWidth, text.frameColor);
        if (const std::optional<QColor> fill = Fill(use))
            text.fill = *fill;
        text.wordWrap = Flag(use, u"WordWrap", true);
        text.hideZeros = Flag(use, u"HideZeros", false);
        if (const std::optional<QString> rotation = use.Take(u"Rotation")) {
            const int degrees = rotation->toInt();
            if (degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270)
                text.rotation = degrees;
            else
                LeaveOut(
                    element,
                    QStringLiteral("the rotation by %1 degrees is not carried out").arg(*rotation));
        }
        use.Take(u"StretchMode");
        QString format;
        const QString kind = use.Text(u"DisplayFormat.Kind");
        const QString formatText = use.Text(u"DisplayFormat.FormatStr");
        use.Take(u"DisplayFormat.DecimalSeparator");
        if (!formatText.isEmpty() || !kind.isEmpty()) {
            const std::optional<QString> ours = Fr3DisplayFormat(kind, formatText);
            if (ours)
                format = *ours;
            else
                LeaveOut(element, QStringLiteral("the display format %1 \"%2\" is not applied")
                                      .arg(kind, formatText));
        }
        QString source = MemoText(use);
        source.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        use.Take(u"DataSet");
        use.Take(u"DataSetName");
        const QString dataField = element.Value(u"DataField");
        if (source.isEmpty() && !dataField.isEmpty())
            source = u'[' + dataField + u']';
        const bool expressions = Flag(use, u"AllowExpressions", true);
        const QString delimiters = use.Text(u"ExpressionDelimiters", QStringLiteral("[,]"));
        const qsizetype comma = delimiters.indexOf(u',');
        if (!expressions) {
            text.text = source.replace(u'[', QStringLiteral("[["));
        } else if (comma <= 0 || comma == delimiters.size() - 1) {
            LeaveOut(element, QStringLiteral("the expression delimiters \"%1\" are not understood")
                                  .arg(delimiters));
            text.text = source.replace(u'[', QStringLiteral("[["));
        } else {
            const TFr3Translation translation =
                TranslateFr3Text(source, QStringView(delimiters).left(comma),
                                 QStringView(delimiters).sliced(comma + 1), format);
            text.text = translation.text;
            for (const QString& problem : translation.problems)
                LeaveOut(element, QStringLiteral("%1 is not understood").arg(problem));
        }
        const std::optional<TConditionalText> highlight = Highlight(element, text);
        ReportUnused(use);
        if (highlight)
            return *highlight;
        return text;
    }

    static Qt::Alignment Alignment(TUse& use)
    {
        Qt::Alignment alignment;
        const QString horizontal = use.Text(u"HAlign", QStringLiteral("haLeft"));
        if (horizontal == u"haRight")
            alignment = Qt::AlignRight;
        else if (horizontal == u"haCenter")
            alignment = Qt::AlignHCenter;
        else if (horizontal == u"haBlock")
            alignment = Qt::AlignJustify;
        else
            alignment = Qt::AlignLeft;
        const QString vertical = use.Text(u"VAlign", QStringLiteral("vaTop"));
        if (vertical == u"vaBottom")
            alignment |= Qt::AlignBottom;
        else if (vertical == u"vaCenter")
            alignment |= Qt::AlignVCenter;
        else
            alignment |= Qt::AlignTop;
        return alignment;
    }

    // "Highlight.Condition" with the font and fill it sets; the engine keeps
    // the object's own where it names none.
    std::optional<TConditionalText> Highlight(const TFr3Element& element, const TTextObject& text)
    {
        const QString condition = element.Value(u"Highlight.Condition");
        if (condition.trimmed().isEmpty())
            return std::nullopt;
        const TFr3Translation translated = TranslateFr3Expression(condition);
        TConditionalText highlight;
        try {
            highlight.condition = ParseCondition(translated.text);
        } catch (const ReportError&) {
            LeaveOut(element,
                     QStringLiteral("the highlight condition %1 is not understood").arg(condition));
            return std::nullopt;
        }
        highlight.text = text;
        if (const std::optional<QColor> color = Fr3Color(element.Value(u"Highlight.Font.Color"));
            color && color->isValid())
            highlight.color = *color;
        for (const QStringView fill : {u"Highlight.Color", u"Highlight.Fill.BackColor"}) {
            if (const std::optional<QColor> color = Fr3Color(element.Value(fill));
                color && color->isValid())
                highlight.fill = *color;
        }
        if (const QString* style = element.Find(u"Highlight.Font.Style"))
            highlight.bold = (style->toInt() & 1) != 0;
        return highlight;
    }

    TLineObject Line(const TFr3Element& element)
    {
        TUse use(element);
        // Width and height may be below zero: the line runs from the corner at Left/Top.
        const double left = Pixels(use, u"Left");
        const double top = Pixels(use, u"Top");
        const double width = Pixels(use, u"Width");
        const double height = Pixels(use, u"Height");
        TLineObject line;
        line.from = QPointF(left, top);
        const bool diagonal = Flag(use, u"Diagonal", false);
        if (diagonal)
            line.to = QPointF(left + width, top + height);
        else if (std::abs(width) >= std::abs(height))
            line.to = QPointF(left + width, top);
        else
            line.to = QPointF(left, top + height);
        Pen(use, line.thickness, line.color);
        use.Take(u"Frame.Typ"); // a line is drawn whichever sides it names
        use.Take(u"Color");
        ReportUnused(use);
        return line;
    }

    const TFr3Element& root_;
    const TSideQueryLookup& sideQueries_;
    TTemplateReading reading_;
    QHash<QString, QString> dataSetNames_; // by case-folded component or user name
    TTemplatePage page_;                   // the page being read
    TFontDefaults pageFont_;
    const QHash<QString, const TFr3Element*>* bandsByName_ = nullptr;
    std::optional<TReportBand> pendingHeader_;
    QList<TGroupBand> pendingGroups_;
    std::vector<size_t> openData_; // the open data bands: the body's index, then each detail's
};

} // namespace

TTemplateReading ReadFr3Template(const QByteArray& xml, const TSideQueryLookup& sideQueries)
{
    const TFr3Element root = ReadFr3Elements(xml);
    if (root.kind != u"TfrxReport")
        throw ReportError(QStringLiteral("line %1: \"%2\" is not a TfrxReport template")
                              .arg(root.line)
                              .arg(root.kind));
    return TFr3Reader(root, sideQueries).Read();
}
