#include "ReportBuilder.h"

#include "ChartData.h"
#include "LimitError.h"
#include "Placeholders.h"
#include "ReportError.h"
#include "ReportValues.h"
#include "ValueFormat.h"

#include <QHash>
#include <QStringList>
#include <deque>
#include <map>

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
};

struct TPageContent {
    const TTemplatePage* page;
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

class TReportLayout {
public:
    TReportLayout(const TReportTemplate& report, const TReportVariables& variables,
                  TDataSource* data, qint64 maxPages)
        : report_(report), variables_(variables), data_(data), maxPages_(maxPages)
    {}

    void PlacePages()
    {
        for (const TTemplatePage& page : report_.pages) {
            page_ = &page;
            bodyTop_ = page.margins.top() + (page.pageHeader ? page.pageHeader->height : 0);
            bodyBottom_ = page.size.height() - page.margins.bottom() -
                          (page.pageFooter ? page.pageFooter->height : 0);
            NewPage();
            for (const TBodyBand& band : page.body) {
                if (const auto* data = std::get_if<TDataBand>(&band))
                    PlaceRun(*data, TopLevelTable(*data), nullptr);
                else
                    Place(std::get<TReportBand>(band), nullptr);
            }
        }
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
    bool Fits(double height) const { return top_ + height <= bodyBottom_ + Tolerance; }
    bool PageIsEmpty() const { return top_ == bodyTop_; }

    void NewPage()
    {
        if (Exceeds(static_cast<qint64>(pages_.size()) + 1, maxPages_))
            throw LimitError(
                QStringLiteral("the report runs to more than %1 pages, the limit").arg(maxPages_));
        pages_.push_back({page_, {}, {}});
        top_ = bodyTop_;
    }

    // A band too tall for any page goes on a page of its own and runs off it.
    void Place(const TReportBand& band, const TContext* context)
    {
        if (!Fits(band.height) && !PageIsEmpty())
            NewPage();
        pages_.back().bands.push_back({&band, top_, context});
        top_ += band.height;
        if (context && context->printsRow) {
            pages_.back().rows.push_back({context->table, context->row});
            allRows_.push_back({context->table, context->row});
        }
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
            if (std::optional<QString> value = variables_.Find(name))
                return QVariant(*value);
            return std::nullopt;
        };
        tables_.push_back(data_->Fetch(*dataSet, parameters));
        return tables_.back();
    }

    const TDataTable& TopLevelTable(const TDataBand& data)
    {
        if (!data.dataSet.isEmpty())
            return DataSetTable(data.dataSet);
        tables_.push_back(InlineTable(data, variables_.Find(data.source).value_or(QString())));
        return tables_.back();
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
        const TContext* run = Context({&table, 0, false, 0, count, master});
        std::vector<const TContext*> open(static_cast<size_t>(columns.size()), nullptr);
        size_t headedPage = 0; // the page (from 1) whose rows of this run are headed
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype opening = i == 0 ? 0 : ChangedLevel(table, columns, i - 1, i);
            double needed = data.row.height;
            if (headedPage != pages_.size() && data.header)
                needed += data.header->height;
            for (qsizetype level = opening; level < columns.size(); ++level) {
                qsizetype end = i + 1;
                while (end < count && ChangedLevel(table, columns, i, end) > level)
                    ++end;
                open[static_cast<size_t>(level)] = Context({&table, i, false, i, end, master});
                if (const auto& header = data.groups[level].header)
                    needed += header->height;
            }
            if (!Fits(needed) && !PageIsEmpty())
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
            const TContext* row = Context({&table, i, true, 0, count, master});
            Place(data.row, row);
            for (const TDataBand& detail : data.details)
                PlaceRun(detail, Fetch(detail.dataSet, row), row);
            const qsizetype closing = i + 1 == count ? 0 : ChangedLevel(table, columns, i, i + 1);
            for (qsizetype level = columns.size() - 1; level >= closing; --level) {
                const TContext* group = open[static_cast<size_t>(level)];
                if (const auto& footer = data.groups[level].footer)
                    Place(*footer, Context({&table, i, false, group->first, group->end, master}));
            }
        }
        if (data.footer)
            Place(*data.footer, Context({&table, count - 1, false, 0, count, master}));
    }

    const TReportTemplate& report_;
    const TReportVariables& variables_;
    TDataSource* data_;
    const qint64 maxPages_;
    const TTemplatePage* page_ = nullptr; // the one being placed
    double bodyTop_ = 0;
    double bodyBottom_ = 0;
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
    TPageFiller(const TReportTemplate& report, const TReportVariables& variables,
                const QDateTime& runTime, TReportLayout& layout, qint64 maxChartPoints)
        : report_(report), variables_(variables), layout_(layout), maxChartPoints_(maxChartPoints),
          formatter_(report.locale.isEmpty() ? QLocale() : QLocale(report.locale),
                     report.dateFormat, report.timeFormat),
          runTime_(runTime), totalPages_(static_cast<qlonglong>(layout.Pages().size()))
    {}

    TReportPage Fill(const TPageContent& content, int pageNumber)
    {
        const TTemplatePage& source = *content.page;
        TReportPage page;
        page.size = source.size;
        const double left = source.margins.left();
        const TPlace pageBand{nullptr, pageNumber, &content.rows};
        if (source.pageHeader)
            Add(page, *source.pageHeader, {left, source.margins.top()}, pageBand);
        for (const TPlacedBand& band : content.bands)
            Add(page, *band.band, {left, band.top}, {band.context, pageNumber, nullptr});
        if (source.pageFooter)
            Add(page, *source.pageFooter,
                {left, source.size.height() - source.margins.bottom() - source.pageFooter->height},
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

    void Add(TReportPage& page, const TReportBand& band, const QPointF& offset, const TPlace& place)
    {
        const TPlaceholderLookup text = [&](QStringView placeholder) -> std::optional<QString> {
            const qsizetype colon = placeholder.indexOf(u':');
            const QStringView name = colon < 0 ? placeholder : placeholder.left(colon);
            const std::optional<QVariant> value = Value(name, place);
            if (!value)
                return std::nullopt;
            return formatter_.Format(*value, colon < 0 ? QString()
                                                       : placeholder.sliced(colon + 1).toString());
        };
        const TValueLookup value = [&](QStringView name) {
            return Value(name, place);
        };
        for (const TTemplateObject& object : band.objects) {
            if (const auto* plain = std::get_if<TTextObject>(&object)) {
                page.objects.append(Placed(*plain, offset, text));
            } else if (const auto* conditional = std::get_if<TConditionalText>(&object)) {
                TTextObject placed = Placed(conditional->text, offset, text);
                if (ConditionHolds(conditional->condition, value, formatter_.Locale())) {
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
            } else {
                const auto& chart = std::get<TChartTemplate>(object);
                TChartObject placed =
                    BuildChart(chart, ChartRows(chart, place), formatter_, maxChartPoints_);
                placed.bounds.translate(offset);
                for (QString* title : {&placed.title, &placed.xTitle, &placed.yTitle})
                    *title = ExpandPlaceholders(*title, text);
                page.objects.append(std::move(placed));
            }
        }
    }

    static TTextObject Placed(const TTextObject& text, const QPointF& offset,
                              const TPlaceholderLookup& lookup)
    {
        TTextObject placed = text;
        placed.bounds.translate(offset);
        placed.text = ExpandPlaceholders(text.text, lookup);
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
        if (const std::optional<TAggregateCall> call = ParseAggregate(name))
            return Aggregate(*call, place);
        if (is(u"Page"))
            return place.pageNumber;
        if (is(u"TotalPages"))
            return totalPages_;
        if (std::optional<QString> value = variables_.Find(name))
            return QVariant(*value);
        if (is(u"Date"))
            return runTime_.toString(report_.dateFormat);
        if (is(u"Time"))
            return runTime_.toString(report_.timeFormat);
        return std::nullopt;
    }

    std::optional<QVariant> Aggregate(const TAggregateCall& call, const TPlace& place)
    {
        TAggregator total(call.function, formatter_.Locale());
        const auto add = [&](const TDataTable& table, qsizetype row, qsizetype column) {
            if (call.field.isEmpty())
                total.AddRow();
            else
                total.Add(table.rows[row][column]);
        };
        if (place.context) {
            const TDataTable& table = *place.context->table;
            const qsizetype column = call.field.isEmpty() ? -1 : table.ColumnIndex(call.field);
            if (!call.field.isEmpty() && column < 0)
                return std::nullopt;
            const TTotalKey key{place.context->table, place.context->first, place.context->end,
                                call.function, column};
            if (const auto cached = totals_.find(key); cached != totals_.end())
                return cached->second;
            for (qsizetype row = place.context->first; row < place.context->end; ++row)
                add(table, row, column);
            return totals_.emplace(key, total.Result()).first->second;
        }
        const std::vector<TRowRef>& rows = place.pageRows ? *place.pageRows : layout_.AllRows();
        const TDataTable* lastTable = nullptr;
        qsizetype column = -1;
        bool known = call.field.isEmpty();
        for (const TRowRef& ref : rows) {
            if (ref.table != lastTable) {
                lastTable = ref.table;
                column = call.field.isEmpty() ? -1 : ref.table->ColumnIndex(call.field);
            }
            if (call.field.isEmpty() || column >= 0) {
                known = true;
                add(*ref.table, ref.row, column);
            }
        }
        if (!known && !rows.empty())
            return std::nullopt;
        return total.Result();
    }

    const TReportTemplate& report_;
    const TReportVariables& variables_;
    TReportLayout& layout_;
    const qint64 maxChartPoints_;
    const TValueFormatter formatter_;
    const QDateTime runTime_;
    const qlonglong totalPages_;
    // Totals over a table's rows, computed once however many bands show them.
    struct TTotalKey {
        const TDataTable* table;
        qsizetype first;
        qsizetype end;
        TAggregateFunction function;
        qsizetype column;

        auto operator<=>(const TTotalKey&) const = default;
    };
    std::map<TTotalKey, QVariant> totals_;
};

} // namespace

TPreparedReport BuildReport(const TReportTemplate& report, const TReportVariables& values,
                            const QDateTime& runTime, TDataSource* data,
                            const TReportLimits& limits)
{
    if (report.pages.isEmpty())
        throw ReportError(QStringLiteral("the template has no page"));
    TReportVariables variables = report.variables;
    variables.Merge(values);

    TReportLayout layout(report, variables, data, limits.pages);
    layout.PlacePages();

    const auto& pages = layout.Pages();
    TPageFiller filler(report, variables, runTime, layout, limits.chartPoints);
    TPreparedReport prepared;
    prepared.name = report.name;
    prepared.pages.reserve(static_cast<qsizetype>(pages.size()));
    for (size_t i = 0; i < pages.size(); ++i)
        prepared.pages.append(filler.Fill(pages[i], static_cast<int>(i + 1)));
    return prepared;
}
