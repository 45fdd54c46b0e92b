#pragma once

#include "Fr3Element.h"

#include <QColor>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// The attributes of one element of the engine's file, each marked as it is
// read; those never read are reported (TFr3LeftOutList::AddUnused), so that
// nothing goes missing unseen. Lengths come out in millimetres.
class TFr3Attributes {
public:
    explicit TFr3Attributes(const TFr3Element& element) : element_(element) {}

    std::optional<QString> Take(QStringView name);
    QString Text(QStringView name, const QString& fallback = {});
    // Pixels in millimetres; throws ReportError beyond any paper.
    double Pixels(QStringView name, double fallback = 0);
    // As Pixels, below zero counting as none.
    double PixelSize(QStringView name, double fallback = 0);
    // Millimetres as written (paper and margins), not below zero.
    double Millimetres(QStringView name, double fallback);
    bool Flag(QStringView name, bool fallback);
    // Left, Top, Width and Height; sizes below zero reach left of or above Left and Top.
    QRectF Bounds();

    const TFr3Element& Element() const { return element_; }
    // "Name=\"value\"" of each attribute not read that could change the page.
    QStringList Unused() const;

private:
    double Checked(QStringView name, double millimetres) const;

    const TFr3Element& element_;
    QSet<QString> used_;
};
