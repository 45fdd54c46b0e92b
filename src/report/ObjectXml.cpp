#include "ObjectXml.h"

#include "ReportError.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace {

// Far beyond any paper, near enough to keep arithmetic on lengths exact.
constexpr double LargestCoordinate = 100000;

QString ElementName(const QXmlStreamReader& reader)
{
    return reader.name().toString();
}

} // namespace

QString XmlSafeText(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            safe += c;
            safe += text[++i];
            continue;
        }
        const char16_t u = c.unicode();
        const bool allowed = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u < 0xD800) ||
                             (u >= 0xE000 && u <= 0xFFFD);
        safe += allowed ? c : QChar(QChar::ReplacementCharacter);
    }
    return safe;
}

namespace {

QString HorizontalWord(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter)
        return QStringLiteral("Center");
    if (alignment & Qt::AlignRight)
        return QStringLiteral("Right");
    if (alignment & Qt::AlignJustify)
        return QStringLiteral("Justify");
    return QStringLiteral("Left");
}

QString VerticalWord(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignVCenter)
        return QStringLiteral("Center");
    if (alignment & Qt::AlignBottom)
        return QStringLiteral("Bottom");
    return QStringLiteral("Top");
}

QString ColorText(const QColor& color)
{
    return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

constexpr std::pair<QStringView, Qt::Edge> EdgeWords[] = {{u"Left", Qt::LeftEdge},
                                                          {u"Top", Qt::TopEdge},
                                                          {u"Right", Qt::RightEdge},
                                                          {u"Bottom", Qt::BottomEdge}};

// "true" or "false", or the framed sides named one by one: "Left,Bottom".
Qt::Edges ReadFrame(const TAttributes& a)
{
    const QString text = a.Text(u"Frame");
    if (text.isEmpty() || text == u"true" || text == u"false" || text == u"1" || text == u"0")
        return a.Flag(u"Frame", false) ? AllEdges : Qt::Edges();
    Qt::Edges edges;
    for (const QStringView side : QStringView(text).split(u',')) {
        const auto word = std::find_if(std::begin(EdgeWords), std::end(EdgeWords), [&](auto& w) {
            return side.trimmed().compare(w.first, Qt::CaseInsensitive) == 0;
        });
        if (word == std::end(EdgeWords))
            a.Fail(QStringLiteral("\"%1\" is not a side of a frame (Left, Top, Right, Bottom)")
                       .arg(side.trimmed()));
        edges |= word->second;
    }
    return edges;
}

QString FrameText(Qt::Edges edges)
{
    if (edges == AllEdges)
        return QStringLiteral("true");
    QStringList sides;
    for (const auto& [word, edge] : EdgeWords) {
        if (edges & edge)
            sides << word.toString();
    }
    return sides.join(u',');
}

int ReadRotation(const TAttributes& a)
{
    bool number = false;
    const double degrees = a.Text(u"Rotation", QStringLiteral("0")).toDouble(&number);
    for (const int allowed : {0, 90, 180, 270}) {
        if (number && degrees == allowed)
            return allowed;
    }
    a.Fail(QStringLiteral("a text turns by 0, 90, 180 or 270 degrees, not %1")
               .arg(a.Text(u"Rotation")));
}

} // namespace

const QList<QStringView>& TextAttributeNames()
{
    static const QList<QStringView> names{
        u"Left",   u"Top",        u"Width",      u"Height", u"Font",   u"Size",     u"Bold",
        u"Italic", u"Underline",  u"StrikeOut",  u"Align",  u"VAlign", u"WordWrap", u"Rotation",
        u"Frame",  u"FrameWidth", u"FrameColor", u"Color",  u"Fill"};
    return names;
}

TTextObject ReadText(QXmlStreamReader& reader, const TAttributes& a)
{
    TTextObject text;
    text.bounds =
        QRectF(a.Number(u"Left"), a.Number(u"Top"), a.Length(u"Width"), a.Length(u"Height"));
    text.fontFamily = a.Text(u"Font", text.fontFamily);
    text.fontSize = a.Length(u"Size", text.fontSize);
    if (text.fontSize <= 0)
        a.Fail(QStringLiteral("the font size must be above zero"));
    text.bold = a.Flag(u"Bold", false);
    text.italic = a.Flag(u"Italic", false);
    text.underline = a.Flag(u"Underline", false);
    text.strikeOut = a.Flag(u"StrikeOut", false);
    text.alignment = a.Alignment(u"Align", u"VAlign");
    text.wordWrap = a.Flag(u"WordWrap", text.wordWrap);
    text.rotation = ReadRotation(a);
    text.frame = ReadFrame(a);
    text.frameWidth = a.Length(u"FrameWidth", text.frameWidth);
    text.frameColor = a.Color(u"FrameColor", QColor());
    text.color = a.Color(u"Color", text.color);
    text.fill = a.Color(u"Fill", QColor());
    text.text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (reader.hasError())
        FailAt(reader, reader.errorString());
    return text;
}

QString ChartKindWord(TChartKind kind)
{
    return kind == TChartKind::Line ? QStringLiteral("Line") : QStringLiteral("Bar");
}

std::optional<TChartKind> ChartKindOf(const QString& word)
{
    for (const TChartKind kind : {TChartKind::Bar, TChartKind::Line}) {
        if (word.compare(ChartKindWord(kind), Qt::CaseInsensitive) == 0)
            return kind;
    }
    return std::nullopt;
}

namespace {

TChartKind ReadChartKind(const TAttributes& a, QStringView name, TChartKind fallback)
{
    if (!a.Has(name))
        return fallback;
    const std::optional<TChartKind> kind = ChartKindOf(a.Text(name));
    if (!kind)
        a.Fail(QStringLiteral("\"%1\" is not a chart type (Bar or Line)").arg(a.Text(name)));
    return *kind;
}

QRectF ReadBounds(const TAttributes& a)
{
    return QRectF(a.Number(u"Left"), a.Number(u"Top"), a.Length(u"Width"), a.Length(u"Height"));
}

// The prepared chart: its categories and the values of each series.
TChartObject ReadChart(QXmlStreamReader& reader)
{
    const TAttributes a(
        reader, {u"Left", u"Top", u"Width", u"Height", u"Title", u"XTitle", u"YTitle", u"Legend"});
    TChartObject chart;
    chart.bounds = ReadBounds(a);
    chart.title = a.Text(u"Title");
    chart.xTitle = a.Text(u"XTitle");
    chart.yTitle = a.Text(u"YTitle");
    chart.legend = a.Flag(u"Legend", chart.legend);
    while (reader.readNextStartElement()) {
        if (reader.name() == u"Category") {
            chart.categories << reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        } else if (reader.name() == u"Series") {
            const TAttributes s(reader, {u"Title", u"Color", u"Type"});
            TChartSeries series;
            series.title = s.Text(u"Title");
            series.color = s.Color(u"Color", Qt::black);
            series.kind = ReadChartKind(s, u"Type", TChartKind::Bar);
            const QString text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            // No category has no value, where one empty category has one empty value.
            const QStringList values =
                chart.categories.isEmpty() && text.isEmpty() ? QStringList() : text.split(u';');
            for (const QString& value : values) {
                bool ok = false;
                const double number = value.toDouble(&ok);
                series.values << (ok && std::isfinite(number) ? std::optional<double>(number)
                                                              : std::nullopt);
            }
            if (series.values.size() != chart.categories.size())
                FailAt(reader, QStringLiteral("a series needs one value per category"));
            chart.series << std::move(series);
        } else {
            FailAt(reader, QStringLiteral("\"Chart\" cannot hold \"%1\"").arg(reader.name()));
        }
        if (reader.hasError())
            FailAt(reader, reader.errorString());
    }
    if (reader.hasError())
        FailAt(reader, reader.errorString());
    return chart;
}

void WriteChart(QXmlStreamWriter& writer, const TChartObject& chart)
{
    writer.writeStartElement(QStringLiteral("Chart"));
    writer.writeAttribute(QStringLiteral("Left"), NumberText(chart.bounds.left()));
    writer.writeAttribute(QStringLiteral("Top"), NumberText(chart.bounds.top()));
    writer.writeAttribute(QStringLiteral("Width"), NumberText(chart.bounds.width()));
    writer.writeAttribute(QStringLiteral("Height"), NumberText(chart.bounds.height()));
    if (!chart.title.isEmpty())
        writer.writeAttribute(QStringLiteral("Title"), XmlSafeText(chart.title));
    if (!chart.xTitle.isEmpty())
        writer.writeAttribute(QStringLiteral("XTitle"), XmlSafeText(chart.xTitle));
    if (!chart.yTitle.isEmpty())
        writer.writeAttribute(QStringLiteral("YTitle"), XmlSafeText(chart.yTitle));
    if (!chart.legend)
        writer.writeAttribute(QStringLiteral("Legend"), QStringLiteral("false"));
    for (const QString& category : chart.categories)
        writer.writeTextElement(QStringLiteral("Category"), XmlSafeText(category));
    for (const TChartSeries& series : chart.series) {
        writer.writeStartElement(QStringLiteral("Series"));
        writer.writeAttribute(QStringLiteral("Title"), XmlSafeText(series.title));
        writer.writeAttribute(QStringLiteral("Color"), ColorText(series.color));
        writer.writeAttribute(QStringLiteral("Type"), ChartKindWord(series.kind));
        QStringList values;
        for (const std::optional<double>& value : series.values)
            values << (value ? NumberText(*value) : QString());
        writer.writeCharacters(values.join(u';'));
        writer.writeEndElement();
    }
    writer.writeEndElement();
}

TTextObject ReadPlainText(QXmlStreamReader& reader)
{
    return ReadText(reader, TAttributes(reader, TextAttributeNames()));
}

TLineObject ReadLine(QXmlStreamReader& reader)
{
    const TAttributes a(reader, {u"X1", u"Y1", u"X2", u"Y2", u"Thickness", u"Color"});
    TLineObject line;
    line.from = QPointF(a.Number(u"X1"), a.Number(u"Y1"));
    line.to = QPointF(a.Number(u"X2"), a.Number(u"Y2"));
    line.thickness = a.Length(u"Thickness", line.thickness);
    line.color = a.Color(u"Color", line.color);
    SkipToEndOfElement(reader);
    return line;
}

} // namespace

void WriteTextAttributes(QXmlStreamWriter& writer, const TTextObject& text)
{
    const TTextObject defaults;
    writer.writeAttribute(QStringLiteral("Left"), NumberText(text.bounds.left()));
    writer.writeAttribute(QStringLiteral("Top"), NumberText(text.bounds.top()));
    writer.writeAttribute(QStringLiteral("Width"), NumberText(text.bounds.width()));
    writer.writeAttribute(QStringLiteral("Height"), NumberText(text.bounds.height()));
    if (text.fontFamily != defaults.fontFamily)
        writer.writeAttribute(QStringLiteral("Font"), XmlSafeText(text.fontFamily));
    if (text.fontSize != defaults.fontSize)
        writer.writeAttribute(QStringLiteral("Size"), NumberText(text.fontSize));
    if (text.bold)
        writer.writeAttribute(QStringLiteral("Bold"), QStringLiteral("true"));
    if (text.italic)
        writer.writeAttribute(QStringLiteral("Italic"), QStringLiteral("true"));
    if (text.underline)
        writer.writeAttribute(QStringLiteral("Underline"), QStringLiteral("true"));
    if (text.strikeOut)
        writer.writeAttribute(QStringLiteral("StrikeOut"), QStringLiteral("true"));
    if (text.alignment & Qt::AlignHorizontal_Mask & ~Qt::AlignLeft)
        writer.writeAttribute(QStringLiteral("Align"), HorizontalWord(text.alignment));
    if (text.alignment & Qt::AlignVertical_Mask & ~Qt::AlignTop)
        writer.writeAttribute(QStringLiteral("VAlign"), VerticalWord(text.alignment));
    if (!text.wordWrap)
        writer.writeAttribute(QStringLiteral("WordWrap"), QStringLiteral("false"));
    if (text.rotation != defaults.rotation)
        writer.writeAttribute(QStringLiteral("Rotation"), QString::number(text.rotation));
    if (text.frame)
        writer.writeAttribute(QStringLiteral("Frame"), FrameText(text.frame));
    if (text.frameWidth != defaults.frameWidth)
        writer.writeAttribute(QStringLiteral("FrameWidth"), NumberText(text.frameWidth));
    if (text.frameColor.isValid())
        writer.writeAttribute(QStringLiteral("FrameColor"), ColorText(text.frameColor));
    if (text.color != defaults.color)
        writer.writeAttribute(QStringLiteral("Color"), ColorText(text.color));
    if (text.fill.isValid())
        writer.writeAttribute(QStringLiteral("Fill"), ColorText(text.fill));
}

void WriteTextContents(QXmlStreamWriter& writer, const TTextObject& text)
{
    // A parser turns a bare carriage return into a line feed, a reference keeps it.
    const QStringList pieces = XmlSafeText(text.text).split(u'\r');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            writer.writeEntityReference(QStringLiteral("#13"));
        writer.writeCharacters(pieces[i]);
    }
}

namespace {

void WriteText(QXmlStreamWriter& writer, const TTextObject& text)
{
    writer.writeStartElement(QStringLiteral("Text"));
    WriteTextAttributes(writer, text);
    WriteTextContents(writer, text);
    writer.writeEndElement();
}

void WriteLine(QXmlStreamWriter& writer, const TLineObject& line)
{
    const TLineObject defaults;
    writer.writeStartElement(QStringLiteral("Line"));
    writer.writeAttribute(QStringLiteral("X1"), NumberText(line.from.x()));
    writer.writeAttribute(QStringLiteral("Y1"), NumberText(line.from.y()));
    writer.writeAttribute(QStringLiteral("X2"), NumberText(line.to.x()));
    writer.writeAttribute(QStringLiteral("Y2"), NumberText(line.to.y()));
    if (line.thickness != defaults.thickness)
        writer.writeAttribute(QStringLiteral("Thickness"), NumberText(line.thickness));
    if (line.color != defaults.color)
        writer.writeAttribute(QStringLiteral("Color"), ColorText(line.color));
    writer.writeEndElement();
}

void WriteBounds(QXmlStreamWriter& writer, const QRectF& bounds)
{
    writer.writeAttribute(QStringLiteral("Left"), NumberText(bounds.left()));
    writer.writeAttribute(QStringLiteral("Top"), NumberText(bounds.top()));
    writer.writeAttribute(QStringLiteral("Width"), NumberText(bounds.width()));
    writer.writeAttribute(QStringLiteral("Height"), NumberText(bounds.height()));
}

constexpr std::pair<TShapeKind, QStringView> ShapeWords[] = {
    {TShapeKind::Rectangle, u"Rectangle"},
    {TShapeKind::RoundedRectangle, u"RoundedRectangle"},
    {TShapeKind::Ellipse, u"Ellipse"},
    {TShapeKind::Triangle, u"Triangle"},
    {TShapeKind::Diamond, u"Diamond"}};

void WriteShape(QXmlStreamWriter& writer, const TShapeObject& shape)
{
    const TShapeObject defaults;
    writer.writeStartElement(QStringLiteral("Shape"));
    WriteBounds(writer, shape.bounds);
    if (shape.kind != defaults.kind) {
        for (const auto& [kind, word] : ShapeWords) {
            if (kind == shape.kind)
                writer.writeAttribute(QStringLiteral("Type"), word.toString());
        }
    }
    if (shape.thickness != defaults.thickness)
        writer.writeAttribute(QStringLiteral("Thickness"), NumberText(shape.thickness));
    if (shape.color != defaults.color)
        writer.writeAttribute(QStringLiteral("Color"), ColorText(shape.color));
    if (shape.fill.isValid())
        writer.writeAttribute(QStringLiteral("Fill"), ColorText(shape.fill));
    writer.writeEndElement();
}

// Lines of base64 as mail and PEM files have them, so that a file stays easy to edit.
constexpr qsizetype Base64LineLength = 76;

void WritePicture(QXmlStreamWriter& writer, const TPictureObject& picture, TPictureTable* table)
{
    const TPictureObject defaults;
    writer.writeStartElement(QStringLiteral("Picture"));
    WriteBounds(writer, picture.bounds);
    const auto flag = [](bool value) {
        return value ? QStringLiteral("true") : QStringLiteral("false");
    };
    if (picture.stretch != defaults.stretch)
        writer.writeAttribute(QStringLiteral("Stretch"), flag(picture.stretch));
    if (picture.keepAspectRatio != defaults.keepAspectRatio)
        writer.writeAttribute(QStringLiteral("KeepAspectRatio"), flag(picture.keepAspectRatio));
    if (picture.center != defaults.center)
        writer.writeAttribute(QStringLiteral("Center"), flag(picture.center));
    const std::optional<qsizetype> written =
        table && !picture.picture.IsNull() ? table->Written(picture.picture) : std::nullopt;
    if (written) {
        writer.writeAttribute(QStringLiteral("Same"), QString::number(*written));
    } else if (!picture.picture.IsNull()) {
        const QByteArray base64 = picture.picture.Bytes().toBase64();
        for (qsizetype at = 0; at < base64.size(); at += Base64LineLength)
            writer.writeCharacters(u'\n' + QString::fromLatin1(base64.mid(at, Base64LineLength)));
        writer.writeCharacters(QStringLiteral("\n"));
    }
    writer.writeEndElement();
}

} // namespace

TShapeObject ReadShape(QXmlStreamReader& reader)
{
    const TAttributes a(
        reader, {u"Left", u"Top", u"Width", u"Height", u"Type", u"Thickness", u"Color", u"Fill"});
    TShapeObject shape;
    shape.bounds = ReadBounds(a);
    if (a.Has(u"Type")) {
        const QString type = a.Text(u"Type");
        const auto word = std::find_if(std::begin(ShapeWords), std::end(ShapeWords), [&](auto& w) {
            return type.compare(w.second, Qt::CaseInsensitive) == 0;
        });
        if (word == std::end(ShapeWords))
            a.Fail(QStringLiteral("\"%1\" is not a shape (Rectangle, RoundedRectangle, Ellipse, "
                                  "Triangle or Diamond)")
                       .arg(type));
        shape.kind = word->first;
    }
    shape.thickness = a.Length(u"Thickness", shape.thickness);
    shape.color = a.Color(u"Color", shape.color);
    shape.fill = a.Color(u"Fill", QColor());
    SkipToEndOfElement(reader);
    return shape;
}

TPictureObject ReadPicture(QXmlStreamReader& reader, TPictureTable* table)
{
    QList<QStringView> names{u"Left",  u"Top", u"Width", u"Height", u"Stretch", u"KeepAspectRatio",
                             u"Center"};
    if (table)
        names << u"Same";
    const TAttributes a(reader, names);
    TPictureObject picture;
    picture.bounds = ReadBounds(a);
    picture.stretch = a.Flag(u"Stretch", picture.stretch);
    picture.keepAspectRatio = a.Flag(u"KeepAspectRatio", picture.keepAspectRatio);
    picture.center = a.Flag(u"Center", picture.center);
    if (a.Has(u"Same")) {
        const TPicture* same = table->Find(a.Text(u"Same").toLongLong());
        if (!same)
            a.Fail(QStringLiteral("there is no picture %1 before this one").arg(a.Text(u"Same")));
        picture.picture = *same;
        SkipToEndOfElement(reader);
        return picture;
    }
    // Errors in the contents name the start of the element, not its end far below.
    const qint64 line = reader.lineNumber();
    const qint64 column = reader.columnNumber();
    QString base64 = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (reader.hasError())
        FailAt(reader, reader.errorString());
    base64.removeIf([](QChar c) { return c.isSpace(); });
    if (base64.isEmpty())
        return picture; // a frame for a picture that never came
    const auto bytes =
        QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes || bytes.decoded.isEmpty())
        FailAt(line, column,
               QStringLiteral("a picture holds the bytes of its PNG, JPEG or BMP file in base64"));
    try {
        picture.picture = TPicture::Decode(*bytes);
    } catch (const ReportError& error) {
        FailAt(line, column, error.Message());
    }
    if (table)
        table->Add(picture.picture);
    return picture;
}

void FailAt(const QXmlStreamReader& reader, const QString& message)
{
    FailAt(reader.lineNumber(), reader.columnNumber(), message);
}

void FailAt(qint64 line, qint64 column, const QString& message)
{
    throw ReportError(QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(message));
}

void SkipToEndOfElement(QXmlStreamReader& reader)
{
    const QString name = ElementName(reader);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::EndElement:
            return;
        case QXmlStreamReader::StartElement:
            FailAt(reader,
                   QStringLiteral("\"%1\" cannot hold \"%2\"").arg(name, ElementName(reader)));
        case QXmlStreamReader::Characters:
            if (!reader.isWhitespace())
                FailAt(reader, QStringLiteral("\"%1\" cannot hold text").arg(name));
            break;
        default:
            break;
        }
    }
    FailAt(reader, reader.errorString());
}

TAttributes::TAttributes(const QXmlStreamReader& reader, const QList<QStringView>& allowed)
    : reader_(reader), attributes_(reader.attributes())
{
    for (const QXmlStreamAttribute& attribute : attributes_) {
        // The designer keeps objects it has locked in place marked so; printing ignores it.
        if (attribute.name() == u"Locked")
            continue;
        if (std::find(allowed.begin(), allowed.end(), attribute.name()) == allowed.end())
            Fail(QStringLiteral("\"%1\" has no attribute \"%2\"")
                     .arg(ElementName(reader), attribute.name().toString()));
    }
}

QString TAttributes::Text(QStringView name, const QString& fallback) const
{
    return Has(name) ? attributes_.value(name.toString()).toString() : fallback;
}

QString TAttributes::RequiredText(QStringView name) const
{
    if (!Has(name))
        Fail(QStringLiteral("\"%1\" needs the attribute \"%2\"")
                 .arg(ElementName(reader_), name.toString()));
    return attributes_.value(name.toString()).toString();
}

double TAttributes::Number(QStringView name, std::optional<double> fallback) const
{
    if (!Has(name) && fallback)
        return *fallback;
    const QString text = RequiredText(name);
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::abs(value) > LargestCoordinate)
        Fail(QStringLiteral("\"%1\" is not a number of millimetres for \"%2\"")
                 .arg(text, name.toString()));
    return value;
}

double TAttributes::Length(QStringView name, std::optional<double> fallback) const
{
    const double value = Number(name, fallback);
    if (value < 0)
        Fail(QStringLiteral("\"%1\" cannot be below zero").arg(name.toString()));
    return value;
}

bool TAttributes::Flag(QStringView name, bool fallback) const
{
    if (!Has(name))
        return fallback;
    const QString text = Text(name);
    if (text == u"true" || text == u"1")
        return true;
    if (text == u"false" || text == u"0")
        return false;
    Fail(QStringLiteral("\"%1\" must be true or false, not \"%2\"").arg(name.toString(), text));
}

QColor TAttributes::Color(QStringView name, const QColor& fallback) const
{
    if (!Has(name))
        return fallback;
    const QColor color(Text(name));
    if (!color.isValid())
        Fail(QStringLiteral("\"%1\" is not a colour").arg(Text(name)));
    return color;
}

Qt::Alignment TAttributes::Alignment(QStringView horizontal, QStringView vertical) const
{
    const auto pick =
        [this](QStringView name, Qt::Alignment fallback,
               std::initializer_list<std::pair<QStringView, Qt::AlignmentFlag>> words) {
            if (!Has(name))
                return fallback;
            const QString text = Text(name);
            for (const auto& [word, flag] : words) {
                if (text.compare(word, Qt::CaseInsensitive) == 0)
                    return Qt::Alignment(flag);
            }
            Fail(QStringLiteral("\"%1\" is not a choice for \"%2\"").arg(text, name.toString()));
        };
    return pick(horizontal, Qt::AlignLeft,
                {{u"Left", Qt::AlignLeft},
                 {u"Center", Qt::AlignHCenter},
                 {u"Right", Qt::AlignRight},
                 {u"Justify", Qt::AlignJustify}}) |
           pick(vertical, Qt::AlignTop,
                {{u"Top", Qt::AlignTop},
                 {u"Center", Qt::AlignVCenter},
                 {u"Bottom", Qt::AlignBottom}});
}

bool ReadObject(QXmlStreamReader& reader, QList<TReportObject>& objects, TPictureTable* pictures)
{
    if (reader.name() == u"Text")
        objects.emplace_back(ReadPlainText(reader));
    else if (reader.name() == u"Line")
        objects.emplace_back(ReadLine(reader));
    else if (reader.name() == u"Chart")
        objects.emplace_back(ReadChart(reader));
    else if (reader.name() == u"Shape")
        objects.emplace_back(ReadShape(reader));
    else if (reader.name() == u"Picture")
        objects.emplace_back(ReadPicture(reader, pictures));
    else
        return false;
    return true;
}

void WriteObject(QXmlStreamWriter& writer, const TReportObject& object, TPictureTable* pictures)
{
    if (const auto* text = std::get_if<TTextObject>(&object))
        WriteText(writer, *text);
    else if (const auto* line = std::get_if<TLineObject>(&object))
        WriteLine(writer, *line);
    else if (const auto* chart = std::get_if<TChartObject>(&object))
        WriteChart(writer, *chart);
    else if (const auto* shape = std::get_if<TShapeObject>(&object))
        WriteShape(writer, *shape);
    else
        WritePicture(writer, std::get<TPictureObject>(object), pictures);
}

QString NumberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
