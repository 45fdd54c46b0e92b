#include "Fr3ObjectReader.h"

#include "Expression.h"
#include "Fr3Expression.h"
#include "Fr3Formats.h"
#include "Fr3Values.h"
#include "ReportError.h"

#include <QHash>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

TFontDefaults TFr3ObjectReader::Font(TFr3Attributes& use, const TFontDefaults& parent)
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

void TFr3ObjectReader::ReadObject(const TFr3Element& element, const TFontDefaults& font,
                                  TReportBand& band)
{
    if (Fr3Boolean(element.Value(u"Visible")) == false)
        return;
    leftOut_.AddHandlers(element);
    for (const TFr3Element& part : element.children)
        leftOut_.Add(
            part, TFr3LeftOutList::NameOf(element),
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
std::optional<TStretch> TFr3ObjectReader::Stretch(const TFr3Element& element)
{
    const QString mode = element.Value(u"StretchMode");
    if (mode == u"smActualHeight")
        return TStretch::ToText;
    if (mode == u"smMaxHeight")
        return TStretch::ToBand;
    if (!mode.isEmpty() && mode != u"smDontStretch")
        leftOut_.Add(element, QStringLiteral("the stretch mode %1 is not carried out").arg(mode));
    return std::nullopt;
}

Qt::Edges TFr3ObjectReader::FrameEdges(int typ)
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
void TFr3ObjectReader::Pen(TFr3Attributes& use, double& width, QColor& color)
{
    width = use.PixelSize(u"Frame.Width", 1);
    if (const std::optional<QColor> value = Fr3Color(use.Text(u"Frame.Color"));
        value && value->isValid())
        color = *value;
}

std::optional<QColor> TFr3ObjectReader::Fill(TFr3Attributes& use)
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

TShapeObject TFr3ObjectReader::Shape(const TFr3Element& element)
{
    TFr3Attributes use(element);
    TShapeObject shape;
    shape.bounds = use.Bounds();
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
        leftOut_.Add(element, QStringLiteral("the shape %1 is drawn as a rectangle").arg(kind));
    Pen(use, shape.thickness, shape.color);
    if (const std::optional<QColor> fill = Fill(use))
        shape.fill = *fill;
    use.Take(u"Curve");
    leftOut_.AddUnused(use);
    return shape;
}

// "Picture.PropData": the picture's class name (a length byte, then the
// name), perhaps its size, then the image file itself, all in hex.
TTemplateObject TFr3ObjectReader::Picture(const TFr3Element& element)
{
    TFr3Attributes use(element);
    TPictureObject picture;
    picture.bounds = use.Bounds();
    picture.stretch = use.Flag(u"Stretched", true);
    picture.keepAspectRatio = use.Flag(u"KeepAspectRatio", true);
    picture.center = use.Flag(u"Center", false);
    use.Take(u"HightQuality");
    use.Take(u"Transparent");
    if (use.Text(u"Frame.Typ").toInt() != 0)
        leftOut_.Add(element, QStringLiteral("the frame around a picture is not drawn"));
    const QByteArray data = QByteArray::fromHex(use.Text(u"Picture.PropData").toLatin1());
    leftOut_.AddUnused(use);
    if (data.isEmpty())
        return Placeholder(element, QStringLiteral("the picture holds no image"));
    QByteArray image = data;
    const auto nameLength = static_cast<qsizetype>(static_cast<unsigned char>(data[0]));
    if (nameLength > 0 && nameLength < data.size() && data[1] == 'T')
        image = data.sliced(1 + nameLength);
    for (qsizetype skip = 0; skip <= 8 && skip < image.size(); ++skip) {
        const QByteArrayView rest = QByteArrayView(image).sliced(skip);
        if (rest.startsWith("\x89PNG") || rest.startsWith("\xFF\xD8") || rest.startsWith("BM")) {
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

// A framed text with the object's name, where the object cannot be drawn.
TTextObject TFr3ObjectReader::Placeholder(const TFr3Element& element, const QString& why)
{
    leftOut_.Add(element, why);
    TFr3Attributes use(element);
    TTextObject text;
    text.bounds = use.Bounds();
    text.text = TFr3LeftOutList::NameOf(element).replace(u'[', QStringLiteral("[["));
    text.frame = AllEdges;
    text.alignment = Qt::AlignCenter;
    text.fontSize = 8;
    return text;
}

QString TFr3ObjectReader::MemoText(TFr3Attributes& use)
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

TTemplateObject TFr3ObjectReader::Memo(const TFr3Element& element, const TFontDefaults& parentFont)
{
    TFr3Attributes use(element);
    TTextObject text;
    text.bounds = use.Bounds();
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
    text.wordWrap = use.Flag(u"WordWrap", true);
    text.hideZeros = use.Flag(u"HideZeros", false);
    if (const std::optional<QString> rotation = use.Take(u"Rotation")) {
        const int degrees = rotation->toInt();
        if (degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270)
            text.rotation = degrees;
        else
            leftOut_.Add(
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
            leftOut_.Add(element, QStringLiteral("the display format %1 \"%2\" is not applied")
                                      .arg(kind, formatText));
    }
    QString source = MemoText(use);
    source.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    use.Take(u"DataSet");
    use.Take(u"DataSetName");
    const QString dataField = element.Value(u"DataField");
    if (source.isEmpty() && !dataField.isEmpty())
        source = u'[' + dataField + u']';
    const bool expressions = use.Flag(u"AllowExpressions", true);
    const QString delimiters = use.Text(u"ExpressionDelimiters", QStringLiteral("[,]"));
    const qsizetype comma = delimiters.indexOf(u',');
    if (!expressions) {
        text.text = source.replace(u'[', QStringLiteral("[["));
    } else if (comma <= 0 || comma == delimiters.size() - 1) {
        leftOut_.Add(
            element,
            QStringLiteral("the expression delimiters \"%1\" are not understood").arg(delimiters));
        text.text = source.replace(u'[', QStringLiteral("[["));
    } else {
        const TFr3Translation translation =
            TranslateFr3Text(source, QStringView(delimiters).left(comma),
                             QStringView(delimiters).sliced(comma + 1), format);
        text.text = translation.text;
        for (const QString& problem : translation.problems)
            leftOut_.Add(element, QStringLiteral("%1 is not understood").arg(problem));
    }
    const std::optional<TConditionalText> highlight = Highlight(element, text);
    leftOut_.AddUnused(use);
    if (highlight)
        return *highlight;
    return text;
}

Qt::Alignment TFr3ObjectReader::Alignment(TFr3Attributes& use)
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
std::optional<TConditionalText> TFr3ObjectReader::Highlight(const TFr3Element& element,
                                                            const TTextObject& text)
{
    const QString condition = element.Value(u"Highlight.Condition");
    if (condition.trimmed().isEmpty())
        return std::nullopt;
    const TFr3Translation translated = TranslateFr3Expression(condition);
    TConditionalText highlight;
    try {
        highlight.condition = ParseCondition(translated.text);
    } catch (const ReportError&) {
        leftOut_.Add(element,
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

TLineObject TFr3ObjectReader::Line(const TFr3Element& element)
{
    TFr3Attributes use(element);
    // Width and height may be below zero: the line runs from the corner at Left/Top.
    const double left = use.Pixels(u"Left");
    const double top = use.Pixels(u"Top");
    const double width = use.Pixels(u"Width");
    const double height = use.Pixels(u"Height");
    TLineObject line;
    line.from = QPointF(left, top);
    const bool diagonal = use.Flag(u"Diagonal", false);
    if (diagonal)
        line.to = QPointF(left + width, top + height);
    else if (std::abs(width) >= std::abs(height))
        line.to = QPointF(left + width, top);
    else
        line.to = QPointF(left, top + height);
    Pen(use, line.thickness, line.color);
    use.Take(u"Frame.Typ"); // a line is drawn whichever sides it names
    use.Take(u"Color");
    leftOut_.AddUnused(use);
    return line;
}
