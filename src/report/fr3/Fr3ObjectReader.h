#pragma once

#include "Fr3Attributes.h"
#include "Fr3Element.h"
#include "Fr3LeftOutList.h"
#include "ReportTemplate.h"

#include <QColor>
#include <QString>
#include <optional>

// The font an object takes from its band or page unless it names its own.
struct TFontDefaults {
    QString family = QStringLiteral("Arial");
    double size = DefaultFontSize; // points
    int style = 0;                 // Delphi's bits: bold 1, italic 2, underline 4, strike-out 8
    QColor color = Qt::black;
};

// The objects of the engine's bands as ours: texts (TfrxMemoView,
// TfrxSysMemoView), lines, shapes and pictures; any other kind becomes a
// framed placeholder with its name. What does not come across goes to the list.
class TFr3ObjectReader {
public:
    explicit TFr3ObjectReader(TFr3LeftOutList& leftOut) : leftOut_(leftOut) {}

    // Adds the object to the band, with how it stretches.
    void ReadObject(const TFr3Element& element, const TFontDefaults& font, TReportBand& band);

    // Font.Name, Font.Height (pixels, negative), Font.Style and Font.Color over the parent's.
    static TFontDefaults Font(TFr3Attributes& use, const TFontDefaults& parent);

private:
    // "StretchMode": smActualHeight grows with the text, smMaxHeight to the band's bottom.
    std::optional<TStretch> Stretch(const TFr3Element& element);
    static Qt::Edges FrameEdges(int typ);
    // Frame.Width in pixels (1 when absent) and Frame.Color.
    static void Pen(TFr3Attributes& use, double& width, QColor& color);
    static std::optional<QColor> Fill(TFr3Attributes& use);
    TShapeObject Shape(const TFr3Element& element);
    TTemplateObject Picture(const TFr3Element& element);
    TTextObject Placeholder(const TFr3Element& element, const QString& why);
    static QString MemoText(TFr3Attributes& use);
    TTemplateObject Memo(const TFr3Element& element, const TFontDefaults& parentFont);
    static Qt::Alignment Alignment(TFr3Attributes& use);
    std::optional<TConditionalText> Highlight(const TFr3Element& element, const TTextObject& text);
    TLineObject Line(const TFr3Element& element);

    TFr3LeftOutList& leftOut_;
};
