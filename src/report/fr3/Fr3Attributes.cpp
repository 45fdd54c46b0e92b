#include "Fr3Attributes.h"

#include "Fr3Values.h"
#include "ReportError.h"

#include <cmath>

namespace {

// Far beyond any paper, as in our own templates.
constexpr double LargestLength = 100000; // millimetres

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
    // Highlights are read as a whole; event handlers are reported as such.
    return names.contains(name) || name.startsWith(u"Highlight.") || name.startsWith(u"On");
}

} // namespace

std::optional<QString> TFr3Attributes::Take(QStringView name)
{
    const QString* value = element_.Find(name);
    if (!value)
        return std::nullopt;
    used_.insert(name.toString());
    return *value;
}

QString TFr3Attributes::Text(QStringView name, const QString& fallback)
{
    return Take(name).value_or(fallback);
}

double TFr3Attributes::Checked(QStringView name, double millimetres) const
{
    if (std::abs(millimetres) > LargestLength)
        throw ReportError(
            QStringLiteral("line %1: %2 is beyond any paper").arg(element_.line).arg(name));
    return millimetres;
}

double TFr3Attributes::Pixels(QStringView name, double fallback)
{
    const std::optional<QString> text = Take(name);
    const std::optional<double> value = text ? Fr3Number(*text) : std::nullopt;
    return Checked(name, PixelsToMillimetres(value.value_or(fallback)));
}

double TFr3Attributes::PixelSize(QStringView name, double fallback)
{
    return std::max(0.0, Pixels(name, fallback));
}

double TFr3Attributes::Millimetres(QStringView name, double fallback)
{
    const std::optional<QString> text = Take(name);
    const std::optional<double> value = text ? Fr3Number(*text) : std::nullopt;
    return std::max(0.0, Checked(name, value.value_or(fallback)));
}

bool TFr3Attributes::Flag(QStringView name, bool fallback)
{
    const std::optional<QString> text = Take(name);
    const std::optional<bool> value = text ? Fr3Boolean(*text) : std::nullopt;
    return value.value_or(fallback);
}

QRectF TFr3Attributes::Bounds()
{
    return QRectF(Pixels(u"Left"), Pixels(u"Top"), Pixels(u"Width"), Pixels(u"Height"))
        .normalized();
}

QStringList TFr3Attributes::Unused() const
{
    QStringList unused;
    for (const auto& [name, value] : element_.attributes) {
        if (!used_.contains(name) && !IsHarmless(name))
            unused << QStringLiteral("%1=\"%2\"").arg(name, value.left(40));
    }
    return unused;
}
