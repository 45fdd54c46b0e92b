#include "ReportBuilder.h"

#include "BandStretch.h"
#include "ChartData.h"
#include "LimitError.h"
#include "Placeholders.h"
#include "ReportError.h"
#include "ReportValues.h"
#include "ValueFormat.h"
#include "VariableValues.h"

#include <QHash>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

namespace {

// Lengths closer than this count as equal, so that bands that fill a page
// exactly are not pushed onto the next one by rounding.
constexpr double Tolerance = 1e-6;

// What a placed band's placeholders see: its row, the rows its totals run
// over, and the master row of a detail band.
struct TContext {
    const TDataTable* table = nullptr;
    qsizetype row = 0;      // whose fields the band shows: a header its first, a footer its last
    bool printsRow = false; // the band is the row's own, not a header or footer
    qsizetype first = 0;
    qsizetype end = 0; // the totals' rows: [first, end) of the table
    const TContext* master = nullptr;
};

struct TRowRef {
    const TDataTable* table;
    qsizetype row;
};

// A band put on a page, before its placeholders are filled.
struct TPlacedBand {
    const TReportBand* band;
    double top;
    const TContext* context; // nullptr: outside the data bands
    TBandShape shape;
};

// A sheet as laid out.
struct TPageContent {
    const TTemplatePage* page = nullptr;
    bool firstOfRun = false; // the first sheet its template page prints
    double bodyTop = 0;
    double bodyBottom = 0;
    std::vector<TPlacedBand> bands;
    std::vector<TRowRef> rows; // the rows printed on the page
};

TDataTable InlineTable(const TDataBand& data, const QString& text)
{
    TDataTable table;
    table.columns = data.columns;
    for (const QString& row : text.split(u'|', Qt::SkipEmptyParts)) {
        QVariantList fields;
        for (const QString& field : row.split(u';'))
            fields << field;
        while (fields.size() < table.columns.size())
            fields << QString();
        table.rows << fields;
    }
    return table;
}

bool SameValue(const QVariant& a, const QVariant& b)
{
    return a.isNull() ? b.isNull() : (!b.isNull() && a == b);
}

double Height(const std::optional<TReportBand>& band)
{
    return band ? band->HeightWithChildren() : 0;
}

TDataTable CountedTable(qsizetype count)
{
    TDataTable table;
    table.rows.fill(QVariantList(), count);
    return table;
}

class TReportLayout {
public:
    // The shape of a band that stretches, filled for its data on the given page.
    using TShaper = std::function<TBandShape(const TReportBand&, const TContext*, int page)>;

    TReportLayout(const TReportTemplate& report, const TVariableValues& variables,
                  TDataSource* data, qint64 maxPages)
        : report_(report), variables_(variables), data_(data), maxPages_(maxPages)
    {}

    void PlacePages(const TShaper& shaper)
    {
        shaper_ = &shaper;
        for (const TTemplatePage& page : report_.pages) {
            page_ = &page;
            NewPage(true);
            for (const TBodyBand& band : page.body) {
                if (const auto* data = std::get_if<TDataBand>(&band)) {
                    PlaceRun(*data, TopLevelTable(*data), nullptr);
                } else {
                    const auto& plain = std::get<TReportBand>(band);
                    BreakBefore(plain);
                    Place(plain, nullptr);
                }
            }
        }
        shaper_ = nullptr;
    }

    const std::vector<TPageContent>& Pages() const { return pages_; }
    const std::vector<TRowRef>& AllRows() const { return allRows_; }

    // The rows of a data set run with the report's variables, once per build.
    const TDataTable& DataSetTable(const QString& name)
    {
        const QString key = name.toCaseFolded();
        if (const auto found = dataSetTables_.constFind(key); found != dataSetTables_.constEnd())
            return **found;
        const TDataTable& table = Fetch(name, nullptr);
        dataSetTables_.insert(key, &table);
        return table;
    }

private:
    // Where the layout stood, to lay a part out again from there.
    struct TMark {
        size_t pages;
        size_t bands; // of the last of those pages
        size_t rows;  // likewise
        size_t allRows;
        double top;
    };

    bool Fits(double height) const { return top_ + height <= pages_.back().bodyBottom + Tolerance; }
    bool PageIsEmpty() const { return pages_.back().bands.empty(); }

    void NewPage(bool firstOfRun = false)
    {
        if (Exceeds(static_cast<qint64>(pages_.size()) + 1, maxPages_))
            throw LimitError(
                QStringLiteral("the report runs to more than %1 pages, the limit").arg(maxPages_));
        const TTemplatePage& page = *page_;
        TPageContent content{&page, firstOfRun, 0, 0, {}, {}};
        content.bodyTop = page.margins.top() + Height(page.columnHeader);
        if (!firstOfRun || page.pageHeaderOn.first)
            content.bodyTop += Height(page.pageHeader);
        // The page footer's room is kept on every sheet: which is the last is known only at the
        // end.
        content.bodyBottom = page.size.height() - page.margins.bottom() - Height(page.pageFooter) -
                             Height(page.columnFooter);
        top_ = content.bodyTop;
        pages_.push_back(std::move(content));
    }

    void BreakBefore(const TReportBand& band)
    {
        if (band.startNewPage && !PageIsEmpty())
            NewPage();
    }

    TBandShape Shape(const TReportBand& band, const TContext* context) const
    {
        if (band.stretch.empty())
            return {band.height, {}};
        return (*shaper_)(band, context, static_cast<int>(pages_.size()));
    }

    // A band too tall for any page goes on a page of its own and runs off it;
    // its children follow it.
    void Place(const TReportBand& band, const TContext* context,
               std::optional<TBandShape> measured = std::nullopt, bool countsRow = true)
    {
        TBandShape shape = measured ? std::move(*measured) : Shape(band, context);
        if (!Fits(shape.height) && !PageIsEmpty())
            NewPage();
        const double height = shape.height;
        pages_.back().bands.push_back({&band, top_, context, std::move(shape)});
        top_ += height;
        if (countsRow && context && context->printsRow) {
            pages_.back().rows.push_back({context->table, context->row});
            allRows_.push_back({context->table, context->row});
        }
        for (const TReportBand& child : band.children)
            Place(child, context, std::nullopt, false);
    }

    TMark Mark() const
    {
        const TPageContent& page = pages_.back();
        return {pages_.size(), page.bands.size(), page.rows.size(), allRows_.size(), top_};
    }

    // Whether what was placed since `mark` began below other bands and ran
    // onto another page, so that it might fit on one from a new page.
    bool SpillsOver(const TMark& mark) const
    {
        return pages_.size() > mark.pages && mark.bands > 0 &&
               pages_[mark.pages - 1].bands.size() > mark.bands;
    }

    void Rewind(const TMark& mark)
    {
        pages_.erase(pages_.begin() + static_cast<std::ptrdiff_t>(mark.pages), pages_.end());
        TPageContent& page = pages_.back();
        page.bands.erase(page.bands.begin() + static_cast<std::ptrdiff_t>(mark.bands),
                         page.bands.end());
        page.rows.erase(page.rows.begin() + static_cast<std::ptrdiff_t>(mark.rows),
                        page.rows.end());
        allRows_.erase(allRows_.begin() + static_cast<std::ptrdiff_t>(mark.allRows),
                       allRows_.end());
        top_ = mark.top;
    }

    const TContext* Context(TContext context)
    {
        contexts_.push_back(context);
        return &contexts_.back();
    }

    const TDataTable& Fetch(const QString& dataSetName, const TContext* master)
    {
        const TDataSetDefinition* dataSet = report_.FindDataSet(dataSetName);
        if (!dataSet)
            throw ReportError(QStringLiteral("there is no data set \"%1\"").arg(dataSetName));
        if (!data_)
            throw ReportError(QStringLiteral("data set \"%1\": the report has no database access")
                                  .arg(dataSetName));
        const TParameterLookup parameters = [&](QStringView name) -> std::optional<QVariant> {
            for (const TContext* row = master; row; row = row->master) {
                if (const qsizetype column = row->table->ColumnIndex(name); column >= 0)
                    return row->table->rows[row->row][column];
            }
            return variables_.Find(name);
        };
        tables_.push_back(data_->Fetch(*dataSet, parameters));
        return tables_.back();
    }

    const TDataTable& TopLevelTable(const TDataBand& data)
    {
        if (!data.dataSet.isEmpty())
            return DataSetTable(data.dataSet);
        if (data.rowCount > 0)
            tables_.push_back(CountedTable(data.rowCount));
        else
            tables_.push_back(
                InlineTable(data, variables_.Find(data.source).value_or(QVariant()).toString()));
        return tables_.back();
    }

    const TDataTable& DetailTable(const TDataBand& detail, const TContext* master)
    {
        if (detail.rowCount > 0) {
            tables_.push_back(CountedTable(detail.rowCount));
            return tables_.back();
        }
        return Fetch(detail.dataSet, master);
    }

    // The first group level whose value differs between two rows; the
    // number of levels when none does.
    static qsizetype ChangedLevel(const TDataTable& table, const QList<qsizetype>& columns,
                                  qsizetype a, qsizetype b)
    {
        for (qsizetype level = 0; level < columns.size(); ++level) {
            if (!SameValue(table.rows[a][columns[level]], table.rows[b][columns[level]]))
                return level;
        }
        return columns.size();
    }

    QList<qsizetype> GroupColumns(const TDataBand& data, const TDataTable& table) const
    {
        QList<qsizetype> columns;
        for (const TGroupBand& group : data.groups) {
            const qsizetype column = table.ColumnIndex(group.field);
            if (column < 0)
                throw ReportError(
                    QStringLiteral("the group field \"%1\" is no column of %2")
                        .arg(group.field,
                             data.dataSet.isEmpty()
                                 ? QStringLiteral("the rows")
                                 : QStringLiteral("data set \"%1\"").arg(data.dataSet)));
            columns << column;
        }
        return columns;
    }

    void PlaceRun(const TDataBand& data, const TDataTable& table, const TContext* master)
    {
        const qsizetype count = table.rows.size();
        if (count == 0)
            return;
        const QList<qsizetype> columns = GroupColumns(data, table);
        const auto levels = static_cast<size_t>(columns.size());
        const TContext* run = Context({&table, 0, false, 0, count, master});
        std::vector<const TContext*> open(levels, nullptr);
        // A group kept together: where it began, to lay it out again from a new page once.
        struct TKept {
            qsizetype row;
            TMark mark;
            size_t headedPage;
        };
        std::vector<std::optional<TKept>> kept(levels);
        std::set<std::pair<size_t, qsizetype>> laidOutAgain; // (level, first row)
        size_t headedPage = 0; // the page (from 1) whose rows of this run are headed
        if (data.header)
            BreakBefore(*data.header);
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype opening = i == 0 ? 0 : ChangedLevel(table, columns, i - 1, i);
            bool groupBreaksPage = false;
            for (qsizetype level = opening; level < columns.size(); ++level) {
                qsizetype end = i + 1;
                while (end < count && ChangedLevel(table, columns, i, end) > level)
                    ++end;
                const auto index = static_cast<size_t>(level);
                open[index] = Context({&table, i, false, i, end, master});
                const TGroupBand& group = data.groups[level];
                groupBreaksPage |= i > 0 && group.header && group.header->startNewPage;
                kept[index].reset();
                if (group.keepTogether && !laidOutAgain.contains({index, i}))
                    kept[index] = TKept{i, Mark(), headedPage};
            }
            const TContext* row = Context({&table, i, true, 0, count, master});
            const auto placeRow = [&] {
                TBandShape rowShape = Shape(data.row, row);
                double needed = rowShape.height + data.row.HeightWithChildren() - data.row.height;
                if (headedPage != pages_.size())
                    needed += Height(data.header);
                for (qsizetype level = opening; level < columns.size(); ++level)
                    needed += Height(data.groups[level].header);
                const bool breaks = groupBreaksPage || (i > 0 && data.row.startNewPage);
                if ((breaks || !Fits(needed)) && !PageIsEmpty())
                    NewPage();
                // The first row on a page, however the page began, is headed again.
                const bool headed = headedPage != pages_.size();
                headedPage = pages_.size();
                if (headed && data.header)
                    Place(*data.header, run);
                for (qsizetype level = 0; level < columns.size(); ++level) {
                    const TGroupBand& group = data.groups[level];
                    const bool repeated = headed && level < opening && group.repeatHeader;
                    if (group.header && (level >= opening || repeated))
                        Place(*group.header, open[static_cast<size_t>(level)]);
                }
                Place(data.row, row, std::move(rowShape));
                for (const TDataBand& detail : data.details)
                    PlaceRun(detail, DetailTable(detail, row), row);
            };
            const TMark rowMark = Mark();
            const size_t rowHeadedPage = headedPage;
            placeRow();
            if (data.keepTogether && SpillsOver(rowMark)) {
                Rewind(rowMark);
                headedPage = rowHeadedPage;
                NewPage();
                placeRow();
            }
            const qsizetype closing = i + 1 == count ? 0 : ChangedLevel(table, columns, i, i + 1);
            for (qsizetype level = columns.size() - 1; level >= closing; --level) {
                const auto index = static_cast<size_t>(level);
                const TContext* group = open[index];
                if (const auto& footer = data.groups[level].footer) {
                    BreakBefore(*footer);
                    Place(*footer, Context({&table, i, false, group->first, group->end, master}));
                }
                if (kept[index] && SpillsOver(kept[index]->mark)) {
                    const TKept again = *kept[index];
                    Rewind(again.mark);
                    headedPage = again.headedPage;
                    NewPage();
                    laidOutAgain.insert({index, again.row});
                    i = again.row - 1;
                    break;
                }
            }
        }
        if (data.footer) {
            BreakBefore(*data.footer);
            Place(*data.footer, Context({&table, count - 1, false, 0, count, master}));
        }
    }

    const TReportTemplate& report_;
    const TVariableValues& variables_;
    TDataSource* data_;
    const qint64 maxPages_;
    const TShaper* shaper_ = nullptr;
    const TTemplatePage* page_ = nullptr; // the one being placed
    double top_ = 0;
    std::vector<TPageContent> pages_;
    std::vector<TRowRef> allRows_;
    std::deque<TDataTable> tables_;
    std::deque<TContext> contexts_;
    QHash<QString, const TDataTable*> dataSetTables_;
};

class TPageFiller {
public:
    // variables: the template's with the run's merged in.
    TPageFiller(const TReportTemplate& report, const TVariableValues& variables,
                const QDateTime& runTime, TReportLayout& layout, qint64 maxChartPoints)
        : report_(report), variables_(variables), layout_(layout), maxChartPoints_(maxChartPoints),
          formatter_(report.locale.isEmpty() ? QLocale() : QLocale(report.locale),
                     report.dateFormat, report.timeFormat),
          runTime_(runTime)
    {}

    void SetTotalPages(qlonglong totalPages) { totalPages_ = totalPages; }

    // Measured while the pages are laid out, before their number is known.
    TBandShape Shape(const TReportBand& band, const TContext* context, int pageNumber)
    {
        TReportPage scratch;
        Add(scratch, band, QPointF(), {context, pageNumber, nullptr});
        return StretchBand(band, scratch.objects);
    }

    TReportPage Fill(const TPageContent& content, int pageNumber, bool lastOfRun)
    {
        const TTemplatePage& source = *content.page;
        TReportPage page;
        page.size = source.size;
        const double left = source.margins.left();
        const TPlace pageBand{nullptr, pageNumber, &content.rows};
        const auto printedOn = [&](const TTemplatePage::TSheets& sheets) {
            return (sheets.first || !content.firstOfRun) && (sheets.last || !lastOfRun);
        };
        const bool hasRows = !content.rows.empty();
        if (source.pageHeader && printedOn(source.pageHeaderOn))
            AddFixed(page, *source.pageHeader, {left, source.margins.top()}, pageBand);
        if (source.columnHeader && hasRows)
            AddFixed(page, *source.columnHeader,
                     {left, content.bodyTop - Height(source.columnHeader)}, pageBand);
        for (const TPlacedBand& band : content.bands)
            Add(page, *band.band, {left, band.top}, {band.context, pageNumber, nullptr},
                &band.shape);
        if (source.columnFooter && hasRows)
            AddFixed(page, *source.columnFooter, {left, content.bodyBottom}, pageBand);
        if (source.pageFooter && printedOn(source.pageFooterOn))
            AddFixed(
                page, *source.pageFooter,
                {left, source.size.height() - source.margins.bottom() - Height(source.pageFooter)},
                pageBand);
        return page;
    }

private:
    // Where a band's values come from.
    struct TPlace {
        const TContext* context;
        int pageNumber;
        const std::vector<TRowRef>* pageRows; // set in the page header and footer
    };

    // What the expressions of a band see.
    class TBandScope final : public TExpressionScope {
    public:
        TBandScope(TPageFiller& filler, const TPlace& place) : filler_(filler), place_(place) {}

        std::optional<QVariant> Value(QStringView name) const override
        {
            return filler_.Value(name, place_);
        }
        std::optional<QVariant> Total(const TTotalCall& total) const override
        {
            return filler_.Total(total, place_);
        }
        const TValueFormatter& Formatter() const override { return filler_.formatter_; }

    private:
        TPageFiller& filler_;
        const TPlace& place_;
    };

    // What a total's argument sees in one of its rows: the row's fields and
    // those of its master rows before what the band sees.
    class TRowScope final : public TExpressionScope {
    public:
        TRowScope(const TDataTable& table, qsizetype row, const TContext* master,
                  const TBandScope& band)
            : table_(table), row_(row), master_(master), band_(band)
        {}

        std::optional<QVariant> Value(QStringView name) const override
        {
            if (const qsizetype column = table_.ColumnIndex(name); column >= 0)
                return table_.rows[row_][column];
            for (const TContext* row = master_; row; row = row->master) {
                if (const qsizetype column = row->table->ColumnIndex(name); column >= 0)
                    return row->table->rows[row->row][column];
            }
            return band_.Value(name);
        }
        // A total holds no other total: the parser sees to that.
        std::optional<QVariant> Total(const TTotalCall&) const override { return std::nullopt; }
        const TValueFormatter& Formatter() const override { return band_.Formatter(); }

    private:
        const TDataTable& table_;
        qsizetype row_;
        const TContext* master_;
        const TBandScope& band_;
    };

    // A band at a fixed place, with its children below it.
    void AddFixed(TReportPage& page, const TReportBand& band, QPointF offset, const TPlace& place)
    {
        Add(page, band, offset, place);
        offset.ry() += band.height;
        for (const TReportBand& child : band.children) {
            AddFixed(page, child, offset, place);
            offset.ry() += child.HeightWithChildren();
        }
    }

    // shape: where stretching moved the band's objects; nullptr: as designed.
    void Add(TReportPage& page, const TReportBand& band, const QPointF& offset, const TPlace& place,
             const TBandShape* shape = nullptr)
    {
        const qsizetype first = page.objects.size();
        const TBandScope scope(*this, place);
        for (const TTemplateObject& object : band.objects) {
            if (const auto* plain = std::get_if<TTextObject>(&object)) {
                page.objects.append(Placed(*plain, offset, scope));
            } else if (const auto* conditional = std::get_if<TConditionalText>(&object)) {
                TTextObject placed = Placed(conditional->text, offset, scope);
                if (conditional->condition.Holds(scope)) {
                    if (conditional->fill.isValid())
                        placed.fill = conditional->fill;
                    if (conditional->color.isValid())
                        placed.color = conditional->color;
                    if (conditional->bold)
                        placed.bold = *conditional->bold;
                }
                page.objects.append(std::move(placed));
            } else if (const auto* line = std::get_if<TLineObject>(&object)) {
                TLineObject placed = *line;
                placed.from += offset;
                placed.to += offset;
                page.objects.append(placed);
            } else if (const auto* drawing = std::get_if<TShapeObject>(&object)) {
                page.objects.append(Moved(*drawing, offset));
            } else if (const auto* picture = std::get_if<TPictureObject>(&object)) {
                page.objects.append(Moved(*picture, offset));
            } else {
                const auto& chart = std::get<TChartTemplate>(object);
                TChartObject placed =
                    BuildChart(chart, ChartRows(chart, place), formatter_, maxChartPoints_);
                placed.bounds.translate(offset);
                for (QString* title : {&placed.title, &placed.xTitle, &placed.yTitle})
                    *title = Compiled(*title).Expand(scope);
                page.objects.append(std::move(placed));
            }
        }
        if (shape)
            Reshape(page.objects, first, *shape);
    }

    template <typename TObject> static TObject Moved(TObject object, const QPointF& offset)
    {
        object.bounds.translate(offset);
        return object;
    }

    // Each text of the template is parsed once, however many rows show it.
    const TPlaceholderText& Compiled(const QString& text)
    {
        auto found = compiled_.find(text);
        if (found == compiled_.end())
            found = compiled_.emplace(text, TPlaceholderText(text)).first;
        return found->second;
    }

    TTextObject Placed(const TTextObject& text, const QPointF& offset, const TBandScope& scope)
    {
        TTextObject placed = text;
        placed.bounds.translate(offset);
        placed.text = Compiled(text.text).Expand(scope, text.hideZeros);
        placed.hideZeros = false;
        return placed;
    }

    TChartRows ChartRows(const TChartTemplate& chart, const TPlace& place)
    {
        if (!chart.dataSet.isEmpty()) {
            const TDataTable& table = layout_.DataSetTable(chart.dataSet);
            return {&table, 0, table.rows.size()};
        }
        if (!place.context)
            throw ReportError(
                QStringLiteral("a chart outside a data band needs the attribute \"DataSet\""));
        return {place.context->table, place.context->first, place.context->end};
    }

    std::optional<QVariant> Value(QStringView name, const TPlace& place)
    {
        const auto is = [name](QStringView word) {
            return name.compare(word, Qt::CaseInsensitive) == 0;
        };
        for (const TContext* row = place.context; row; row = row->master) {
            if (const qsizetype column = row->table->ColumnIndex(name); column >= 0)
                return row->table->rows[row->row][column];
        }
        if (place.context && place.context->printsRow && is(u"Line"))
            return static_cast<qlonglong>(place.context->row + 1);
        if (is(u"Page"))
            return place.pageNumber;
        if (is(u"TotalPages"))
            return totalPages_;
        if (std::optional<QVariant> value = variables_.Find(name))
            return value;
        if (is(u"Date"))
            return runTime_.date();
        if (is(u"Time"))
            return runTime_.time();
        return std::nullopt;
    }

    // A total over the rows of the band's group or data band, or else of its
    // page or the whole report. A row whose value cannot be computed makes the
    // total unknown, except across the report's tables, where rows of other
    // tables are left out.
    std::optional<QVariant> Total(const TTotalCall& call, const TPlace& place)
    {
        TAggregator total(call.function, formatter_.Locale());
        const TBandScope outer(*this, place);
        const auto add = [&](const TDataTable& table, qsizetype row, const TContext* master) {
            if (!call.argument) {
                total.AddRow();
                return true;
            }
            const std::optional<QVariant> value =
                EvaluateTotalArgument(call, TRowScope(table, row, master, outer));
            if (value)
                total.Add(*value);
            return value.has_value();
        };
        if (place.context) {
            const TContext& context = *place.context;
            const TTotalKey key{context.table, context.first, context.end, call.argument,
                                call.function};
            if (const auto cached = totals_.find(key); cached != totals_.end())
                return cached->second;
            for (qsizetype row = context.first; row < context.end; ++row) {
                if (!add(*context.table, row, context.master))
                    return std::nullopt;
            }
            return totals_.emplace(key, total.Result()).first->second;
        }
        const std::vector<TRowRef>& rows = place.pageRows ? *place.pageRows : layout_.AllRows();
        bool known = rows.empty();
        for (const TRowRef& ref : rows)
            known = add(*ref.table, ref.row, nullptr) || known;
        if (!known)
            return std::nullopt;
        return total.Result();
    }

    const TReportTemplate& report_;
    const TVariableValues& variables_;
    TReportLayout& layout_;
    const qint64 maxChartPoints_;
    const TValueFormatter formatter_;
    const QDateTime runTime_;
    qlonglong totalPages_ = 0; // while measuring, before the layout is done
    // Totals over a table's rows, computed once however many bands show them.
    struct TTotalKey {
        const TDataTable* table;
        qsizetype first;
        qsizetype end;
        const TExpressionNode* argument;
        TAggregateFunction function;

        auto operator<=>(const TTotalKey&) const = default;
    };
    std::map<TTotalKey, QVariant> totals_;
    std::unordered_map<QString, TPlaceholderText> compiled_;
};

} // namespace

TPreparedReport BuildReport(const TReportTemplate& report, const TReportVariables& values,
                            const QDateTime& runTime, TDataSource* data,
                            const TReportLimits& limits)
{
    if (report.pages.isEmpty())
        throw ReportError(QStringLiteral("the template has no page"));
    TReportVariables merged = report.variables;
    merged.Merge(values);
    const TVariableValues variables(merged,
                                    report.locale.isEmpty() ? QLocale() : QLocale(report.locale));

    TReportLayout layout(report, variables, data, limits.pages);
    TPageFiller filler(report, variables, runTime, layout, limits.chartPoints);
    layout.PlacePages([&filler](const TReportBand& band, const TContext* context, int page) {
        return filler.Shape(band, context, page);
    });

    const auto& pages = layout.Pages();
    filler.SetTotalPages(static_cast<qlonglong>(pages.size()));
    TPreparedReport prepared;
    prepared.name = report.name;
    prepared.pages.reserve(static_cast<qsizetype>(pages.size()));
    for (size_t i = 0; i < pages.size(); ++i) {
        const bool lastOfRun = i + 1 == pages.size() || pages[i + 1].firstOfRun;
        prepared.pages.append(filler.Fill(pages[i], static_cast<int>(i + 1), lastOfRun));
    }
    return prepared;
}
