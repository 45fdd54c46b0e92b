#pragma once

#include "QtPrinters.h"
#include "ReportObjects.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <ostream>

// Failure messages show a prepared report as its file would hold it.
void PrintTo(const TPreparedReport& report, std::ostream* out);

// Small makers of report objects and pages, in millimetres.
TTextObject Text(double left, double top, double width, double height, const QString& text);
TLineObject Line(double x1, double y1, double x2, double y2);
TReportPage Page(QList<TReportObject> objects, QSizeF size = {210, 297});

// The bytes of a picture file ("PNG", "JPEG", "BMP") of the image.
QByteArray ImageFile(const QImage& image, const char* format);
// A picture twice as wide as tall: its left half red, its right half green.
QImage RedGreenImage(int width);
TPictureObject Picture(const QRectF& bounds, const QImage& image);
// A small BMP file whose header claims `width` × `height` pixels.
QByteArray BmpClaiming(qint32 width, qint32 height);

// The texts of a page's text objects, in page order.
QStringList TextsOf(const TReportPage& page);

// Runs a command-line tool (pdftotext, pdfinfo) and returns its standard
// output; a tool that is missing or fails makes the calling test fail.
QString RunTool(const QString& program, const QStringList& arguments);

// The value of a "Name: value" line of pdfinfo's output.
QString PdfInfoField(const QString& pdfFile, const QString& field);

QByteArray ReadFile(const QString& fileName);
void WriteFile(const QString& fileName, const QByteArray& content);
