#pragma once

#include "PictureTable.h"
#include "ReportObjects.h"

#include <QColor>
#include <QList>
#include <QStringView>
#include <QXmlStreamAttributes>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <optional>

// The XML shared by templates and prepared reports: checked attribute access,
// errors that name their place, and the elements of the objects.

// Throws ReportError with the reader's line and column in front of the message.
[[noreturn]] void FailAt(const QXmlStreamReader& reader, const QString& message);
[[noreturn]] void FailAt(qint64 line, qint64 column, const QString& message);

// Fails on the reader's own error, or when the element holds anything but blanks.
void SkipToEndOfElement(QXmlStreamReader& reader);

// The attributes of the start element the reader stands on. Names outside
// `allowed` are refused, so that a misspelt attribute never goes unnoticed.
class TAttributes {
public:
    TAttributes(const QXmlStreamReader& reader, const QList<QStringView>& allowed);

    bool Has(QStringView name) const { return attributes_.hasAttribute(name.toString()); }
    QString Text(QStringView name, const QString& fallback = {}) const;
    QString RequiredText(QStringView name) const;
    // A finite decimal number with "." as separator; `fallback` absent makes it required.
    double Number(QStringView name, std::optional<double> fallback = std::nullopt) const;
    // As Number, not below zero.
    double Length(QStringView name, std::optional<double> fallback = std::nullopt) const;
    bool Flag(QStringView name, bool fallback) const;
    QColor Color(QStringView name, const QColor& fallback) const;
    Qt::Alignment Alignment(QStringView horizontal, QStringView vertical) const;

    [[noreturn]] void Fail(const QString& message) const { FailAt(reader_, message); }

private:
    const QXmlStreamReader& reader_;
    QXmlStreamAttributes attributes_;
};

// The attributes of a Text element, and the reading of one whose attributes
// (these and perhaps others) are in `a`, up to its end.
const QList<QStringView>& TextAttributeNames();
TTextObject ReadText(QXmlStreamReader& reader, const TAttributes& a);

// The attributes and the contents of a Text element, for elements that add their own attributes.
void WriteTextAttributes(QXmlStreamWriter& writer, const TTextObject& text);
void WriteTextContents(QXmlStreamWriter& writer, const TTextObject& text);

// The Shape and Picture elements the reader stands on, read up to their end.
// A picture element without contents has no picture. With `pictures` a
// picture may name an earlier one of the file ("Same"), and is noted there.
TShapeObject ReadShape(QXmlStreamReader& reader);
TPictureObject ReadPicture(QXmlStreamReader& reader, TPictureTable* pictures = nullptr);

// The word of a chart kind in files: "Bar" or "Line"; std::nullopt when the
// attribute holds no such word (letter case ignored).
QString ChartKindWord(TChartKind kind);
std::optional<TChartKind> ChartKindOf(const QString& word);

// Reads the Text, Line, Chart, Shape or Picture element the reader stands on, up to its end, into
// `objects`; false, with nothing read, for any other element.
bool ReadObject(QXmlStreamReader& reader, QList<TReportObject>& objects,
                TPictureTable* pictures = nullptr);

// Writes a Text, Line, Chart, Shape or Picture element, leaving out attributes at their defaults.
// With `pictures`, a picture written before in the file is written as its number.
void WriteObject(QXmlStreamWriter& writer, const TReportObject& object,
                 TPictureTable* pictures = nullptr);

// The text with every character XML 1.0 cannot carry replaced by U+FFFD, as
// one such character would make the whole file unreadable.
QString XmlSafeText(const QString& text);

// The shortest text that reads back as the same number.
QString NumberText(double value);
