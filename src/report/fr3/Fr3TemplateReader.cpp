#include "Fr3TemplateReader.h"

#include "Fr3DataReader.h"
#include "Fr3Element.h"
#include "Fr3Expression.h"
#include "Fr3LeftOutList.h"
#include "Fr3ObjectReader.h"
#include "Fr3Values.h"
#include "ReportError.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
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

class TFr3Reader {
public:
    TFr3Reader(const TFr3Element& root, const TSideQueryLookup& sideQueries)
        : root_(root), data_(reading_, leftOut_, sideQueries), objects_(leftOut_)
    {}

    TTemplateReading Read()
    {
        TFr3Attributes use(root_);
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
            leftOut_.Add(root_, QStringLiteral("the script (ScriptText) is not run"));
        leftOut_.AddUnused(use);
        leftOut_.AddHandlers(root_);
        for (const TFr3Element& child : root_.children) {
            if (child.kind == u"TfrxDataPage")
                data_.ReadDataPage(child);
        }
        for (const TFr3Element& child : root_.children) {
            if (child.kind == u"Datasets")
                data_.ReadDataSetList(child);
        }
        bool pageRead = false;
        for (const TFr3Element& child : root_.children) {
            if (child.kind == u"Variables") {
                data_.ReadVariables(child);
            } else if (child.kind == u"TfrxReportPage") {
                ReadPage(child);
                pageRead = true;
            } else if (child.kind != u"TfrxDataPage" && child.kind != u"Datasets") {
                leftOut_.Add(child,
                             QStringLiteral("the element %1 is not carried over").arg(child.kind));
            }
        }
        if (!pageRead)
            throw ReportError(QStringLiteral("the template has no page (TfrxReportPage)"));
        reading_.leftOut = leftOut_.Take();
        // Bands are read in the order they print; the list follows the file.
        std::stable_sort(reading_.leftOut.begin(), reading_.leftOut.end(),
                         [](const TLeftOut& a, const TLeftOut& b) { return a.line < b.line; });
        return std::move(reading_);
    }

private:
    static bool IsEmptyScript(const QString& script)
    {
        QString bare = script;
        bare.remove(QRegularExpression(QStringLiteral("\\s")));
        return bare.isEmpty() || bare.compare(u"beginend.", Qt::CaseInsensitive) == 0;
    }

    void ReadPage(const TFr3Element& page)
    {
        TFr3Attributes use(page);
        page_ = TTemplatePage();
        openData_.clear();
        pendingHeader_.reset();
        pendingGroups_.clear();
        TTemplatePage& report = page_;
        QSizeF size(use.Millimetres(u"PaperWidth", 210), use.Millimetres(u"PaperHeight", 297));
        if (use.Text(u"Orientation") == u"poLandscape" && size.width() < size.height())
            size.transpose();
        report.size = size;
        report.margins =
            QMarginsF(use.Millimetres(u"LeftMargin", 10), use.Millimetres(u"TopMargin", 10),
                      use.Millimetres(u"RightMargin", 10), use.Millimetres(u"BottomMargin", 10));
        pageFont_ = TFr3ObjectReader::Font(use, TFontDefaults());
        const bool titleFirst = use.Flag(u"TitleBeforeHeader", true);
        leftOut_.AddUnused(use);
        leftOut_.AddHandlers(page);

        QHash<QString, const TFr3Element*> byName;
        QSet<QString> children;
        std::vector<const TFr3Element*> bands;
        for (const TFr3Element& child : page.children) {
            if (!IsBand(child.kind)) {
                leftOut_.Add(child, QStringLiteral("an object outside the bands is not printed"));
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
            leftOut_.Add(page,
                         QStringLiteral("a header with no data band below it is not printed"));
        if (title && report.pageHeader && titleFirst)
            leftOut_.Add(page, QStringLiteral("the report title prints below the page header, not "
                                              "above it (TitleBeforeHeader)"));
        if (title)
            report.body.prepend(*title);
        if (summary)
            report.body.append(*summary);
        bandsByName_ = nullptr;
        double bodyHeight = report.size.height() - report.margins.top() - report.margins.bottom();
        for (const auto* band :
             {&report.pageHeader, &report.pageFooter, &report.columnHeader, &report.columnFooter}) {
            if (*band)
                bodyHeight -= (*band)->HeightWithChildren();
        }
        if (report.size.width() <= report.margins.left() + report.margins.right() ||
            bodyHeight <= 0)
            throw ReportError(QStringLiteral("line %1: the margins, page and column headers and "
                                             "footers leave no room on the page")
                                  .arg(page.line));
        reading_.report.pages.append(std::move(page_));
    }

    // The band followed by its chain of child bands (each child's own child
    // next), each printed right below the one before.
    TReportBand Band(const TFr3Element& element)
    {
        QString childName;
        TReportBand band = BandAlone(element, childName);
        QSet<QString> seen{element.Value(u"Name")};
        const TFr3Element* parent = &element;
        while (!childName.isEmpty() && bandsByName_) {
            const TFr3Element* child = bandsByName_->value(childName);
            if (!child || seen.contains(childName)) {
                leftOut_.Add(*parent,
                             QStringLiteral("the child band %1 is not printed").arg(childName));
                break;
            }
            seen.insert(childName);
            TReportBand& below = band.children.emplace_back(BandAlone(*child, childName));
            if (below.startNewPage) {
                below.startNewPage = false; // a child stays with its parent band
                leftOut_.Add(*child, QStringLiteral("a child band starts no new page"));
            }
            parent = child;
        }
        return band;
    }

    // The band's own height and objects; `childName` gets its Child.
    TReportBand BandAlone(const TFr3Element& element, QString& childName)
    {
        TFr3Attributes use(element);
        TReportBand band;
        band.height = use.PixelSize(u"Height");
        const TFontDefaults font = TFr3ObjectReader::Font(use, pageFont_);
        band.startNewPage = use.Flag(u"StartNewPage", false);
        // Read where the band's kind gives them a meaning; the band grows with
        // its stretching objects whatever "Stretched" says.
        for (const QStringView handled :
             {u"DataSet", u"DataSetName", u"Condition", u"ReprintOnNewPage", u"RowCount",
              u"KeepTogether", u"PrintOnFirstPage", u"PrintOnLastPage", u"Stretched"})
            use.Take(handled);
        childName = use.Text(u"Child");
        leftOut_.AddUnused(use);
        leftOut_.AddHandlers(element);
        for (const TFr3Element& object : element.children)
            objects_.ReadObject(object, font, band);
        return band;
    }

    // Whether any text of the band or its children was to stretch; none does after.
    static bool Unstretched(TReportBand& band)
    {
        bool stretched = !band.stretch.empty();
        band.stretch.clear();
        for (TReportBand& child : band.children)
            stretched = Unstretched(child) || stretched;
        return stretched;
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
                leftOut_.Add(element, QStringLiteral("a second %1 is not printed").arg(kind));
            else
                slot = Band(element);
        };
        // Bands at fixed places on each sheet keep their height.
        const auto fixed = [&](std::optional<TReportBand>& slot) {
            once(slot);
            if (slot && Unstretched(*slot))
                leftOut_.Add(element,
                             QStringLiteral("texts of a page or column band do not stretch"));
        };
        if (kind == ReportTitle) {
            once(title);
        } else if (kind == ReportSummary) {
            once(summary);
        } else if (kind == PageHeader) {
            fixed(report.pageHeader);
            report.pageHeaderOn = sheets();
        } else if (kind == PageFooter) {
            fixed(report.pageFooter);
            report.pageFooterOn = sheets();
        } else if (kind == u"TfrxColumnHeader") {
            fixed(report.columnHeader);
        } else if (kind == u"TfrxColumnFooter") {
            fixed(report.columnFooter);
        } else if (kind == Header) {
            if (pendingHeader_)
                leftOut_.Add(element,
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
            leftOut_.Add(element, QStringLiteral("the band kind %1 is not printed").arg(kind));
        }
    }

    void PlaceGroupHeader(const TFr3Element& element)
    {
        const QString condition = element.Value(u"Condition");
        const std::optional<QString> field = Fr3ReferencedName(condition);
        TGroupBand group;
        group.header = Band(element);
        if (!field) {
            leftOut_.Add(element,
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
        data.dataSet = data_.RequireDataSet(element, reference);
        data.keepTogether = Fr3Boolean(element.Value(u"KeepTogether")).value_or(false);
        if (data.dataSet.isEmpty()) {
            // Printed RowCount times; with neither, the engine prints it never.
            const double rows = Fr3Number(element.Value(u"RowCount")).value_or(0);
            data.rowCount = rows >= 1 && rows <= 1e6 ? static_cast<qsizetype>(rows) : 0;
            if (data.rowCount == 0) {
                leftOut_.Add(element,
                             QStringLiteral("a data band with no data set is not printed"));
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
            leftOut_.Add(
                element,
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
        leftOut_.Add(element, QStringLiteral("a footer with no data band above it is not printed"));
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
        leftOut_.Add(element,
                     QStringLiteral("a group footer with no group above it is not printed"));
    }

    const TFr3Element& root_;
    TTemplateReading reading_;
    TFr3LeftOutList leftOut_;
    TFr3DataReader data_;
    TFr3ObjectReader objects_;
    TTemplatePage page_; // the page being read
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
