#include "ReportBuilder.h"

#include "Placeholders.h"

#include <QStringList>
#include <algorithm>

namespace {

// Lengths closer than this count as equal, so that bands that fill a page
// exactly are not pushed onto the next one by rounding.
constexpr double Tolerance = 1e-6;

struct TRow {
    int number = 0; // from 1
    QStringList fields;
    const QStringList* columns = nullptr;
};

// A band put on a page, before its placeholders are filled.
struct TPlacedBand {
    const TReportBand* band;
    double top;
    std::optional<TRow> row;
};

QList<QStringList> SplitRows(const QString& table)
{
    QList<QStringList> rows;
    for (const QString& row : table.split(u'|', Qt::SkipEmptyParts))
        rows.append(row.split(u';'));
    return rows;
}

class TPageLayout {
public:
    explicit TPageLayout(const TReportTemplate& report)
        : bodyTop_(report.margins.top() + (report.pageHeader ? report.pageHeader->height : 0)),
          bodyBottom_(report.pageSize.height() - report.margins.bottom() -
                      (report.pageFooter ? report.pageFooter->height : 0)),
          top_(bodyTop_), pages_(1)
    {}

    bool Fits(double height) const { return top_ + height <= bodyBottom_ + Tolerance; }
    bool PageIsEmpty() const { return top_ == bodyTop_; }

    void NewPage()
    {
        pages_.emplace_back();
        top_ = bodyTop_;
    }

    // A band too tall for any page goes on a page of its own and runs off it.
    void Place(const TReportBand& band, std::optional<TRow> row = std::nullopt)
    {
        if (!Fits(band.height) && !PageIsEmpty())
            NewPage();
        pages_.back().push_back({&band, top_, std::move(row)});
        top_ += band.height;
    }

    void PlaceData(const TDataBand& data, const QList<QStringList>& rows)
    {
        const double headerHeight = data.header ? data.header->height : 0;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const bool headed = i == 0 || !Fits(data.row.height);
            if (headed && !Fits(headerHeight + data.row.height) && !PageIsEmpty())
                NewPage();
            if (headed && data.header)
                Place(*data.header);
            Place(data.row, TRow{static_cast<int>(i + 1), rows[i], &data.columns});
        }
    }

    const std::vector<std::vector<TPlacedBand>>& Pages() const { return pages_; }

private:
    const double bodyTop_;
    const double bodyBottom_;
    double top_;
    std::vector<std::vector<TPlacedBand>> pages_;
};

class TPageFiller {
public:
    // variables: the template's with the run's merged in.
    TPageFiller(const TReportTemplate& report, const TReportVariables& variables,
                const QDateTime& runTime, int totalPages)
        : report_(report), variables_(variables), date_(runTime.toString(report.dateFormat)),
          time_(runTime.toString(report.timeFormat)), totalPages_(QString::number(totalPages))
    {}

    TReportPage Fill(const std::vector<TPlacedBand>& placed, int pageNumber) const
    {
        TReportPage page;
        page.size = report_.pageSize;
        const QString pageText = QString::number(pageNumber);
        if (report_.pageHeader)
            Add(page, *report_.pageHeader, report_.margins.top(), nullptr, pageText);
        for (const TPlacedBand& band : placed)
            Add(page, *band.band, band.top, band.row ? &*band.row : nullptr, pageText);
        if (report_.pageFooter)
            Add(page, *report_.pageFooter,
                report_.pageSize.height() - report_.margins.bottom() - report_.pageFooter->height,
                nullptr, pageText);
        return page;
    }

private:
    void Add(TReportPage& page, const TReportBand& band, double top, const TRow* row,
             const QString& pageText) const
    {
        const QPointF offset(report_.margins.left(), top);
        const auto lookup = [&](QStringView name) {
            return Lookup(name, row, pageText);
        };
        for (const TReportObject& object : band.objects) {
            if (const auto* text = std::get_if<TTextObject>(&object)) {
                TTextObject placed = *text;
                placed.bounds.translate(offset);
                placed.text = ExpandPlaceholders(text->text, lookup);
                page.objects.append(std::move(placed));
            } else {
                TLineObject placed = std::get<TLineObject>(object);
                placed.from += offset;
                placed.to += offset;
                page.objects.append(placed);
            }
        }
    }

    std::optional<QString> Lookup(QStringView name, const TRow* row, const QString& pageText) const
    {
        const auto is = [name](QStringView word) {
            return name.compare(word, Qt::CaseInsensitive) == 0;
        };
        if (row) {
            const auto column = std::find_if(row->columns->begin(), row->columns->end(), is);
            if (column != row->columns->end()) {
                const auto index = column - row->columns->begin();
                return index < row->fields.size() ? row->fields[index] : QString();
            }
            if (is(u"Line"))
                return QString::number(row->number);
        }
        if (is(u"Page"))
            return pageText;
        if (is(u"TotalPages"))
            return totalPages_;
        if (std::optional<QString> value = variables_.Find(name))
            return value;
        if (is(u"Date"))
            return date_;
        if (is(u"Time"))
            return time_;
        return std::nullopt;
    }

    const TReportTemplate& report_;
    const TReportVariables& variables_;
    const QString date_;
    const QString time_;
    const QString totalPages_;
};

} // namespace

TPreparedReport BuildReport(const TReportTemplate& report, const TReportVariables& values,
                            const QDateTime& runTime)
{
    TReportVariables variables = report.variables;
    variables.Merge(values);

    TPageLayout layout(report);
    for (const TBodyBand& band : report.body) {
        if (const auto* data = std::get_if<TDataBand>(&band))
            layout.PlaceData(*data, SplitRows(variables.Find(data->source).value_or(QString())));
        else
            layout.Place(std::get<TReportBand>(band));
    }

    const auto& pages = layout.Pages();
    const TPageFiller filler(report, variables, runTime, static_cast<int>(pages.size()));
    TPreparedReport prepared;
    prepared.name = report.name;
    prepared.pages.reserve(static_cast<qsizetype>(pages.size()));
    for (size_t i = 0; i < pages.size(); ++i)
        prepared.pages.append(filler.Fill(pages[i], static_cast<int>(i + 1)));
    return prepared;
}
