#include "Fr3Values.h"

#include "Fr3Formats.h"
#include "QtPrinters.h"

#include <QColor>
#include <gtest/gtest.h>

namespace {

TEST(Fr3ValuesTest, NumbersWithEitherDecimalSeparator)
{
    const struct {
        const char16_t* text;
        std::optional<double> value;
    } cases[] = {
        {u"13,22834646", 13.22834646},
        {u"13.22834646", 13.22834646},
        {u"-7,5", -7.5},
        {u" 42 ", 42},
        {u"0", 0},
        {u"", std::nullopt},
        {u"1,2,3", std::nullopt},
        {u"abc", std::nullopt},
        {u"inf", std::nullopt},
        {u"nan", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fr3Number(c.text), c.value) << QString::fromUtf16(c.text).toStdString();
}

TEST(Fr3ValuesTest, PixelsAreNinetySixPerInch)
{
    EXPECT_DOUBLE_EQ(PixelsToMillimetres(96), 25.4);
    EXPECT_NEAR(PixelsToMillimetres(37.7953), 10, 1e-4);
}

TEST(Fr3ValuesTest, Booleans)
{
    const struct {
        const char16_t* text;
        std::optional<bool> value;
    } cases[] = {{u"True", true},        {u"true", true},     {u"1", true},
                 {u"False", false},      {u"FALSE", false},   {u"0", false},
                 {u"yes", std::nullopt}, {u"", std::nullopt}, {u"2", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(Fr3Boolean(c.text), c.value) << QString::fromUtf16(c.text).toStdString();
}

TEST(Fr3ValuesTest, DelphiColours)
{
    const struct {
        const char16_t* text;
        std::optional<QColor> color;
    } cases[] = {
        {u"255", QColor(255, 0, 0)},      // clRed: 0x0000FF, red in the low byte
        {u"16711680", QColor(0, 0, 255)}, // clBlue
        {u"32768", QColor(0, 128, 0)},    // clGreen
        {u"0", QColor(0, 0, 0)},
        {u"16777215", QColor(255, 255, 255)},
        {u"-16777211", QColor(255, 255, 255)},    // clWindow
        {u"-16777208", QColor(0, 0, 0)},          // clWindowText
        {u"-16777201", QColor(0xf0, 0xf0, 0xf0)}, // clBtnFace
        {u"536870911", QColor()},                 // clNone: nothing drawn
        {u"-16777100", std::nullopt},             // no such system colour
        {u"16777216", std::nullopt},
        {u"red", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fr3Color(c.text), c.color) << QString::fromUtf16(c.text).toStdString();
}

TEST(Fr3ValuesTest, DisplayFormats)
{
    const struct {
        const char16_t* kind;
        const char16_t* format;
        std::optional<QString> ours;
    } cases[] = {
        {u"fkNumeric", u"%2.2n", QStringLiteral("#,##0.00")},
        {u"fkNumeric", u"%2.0n", QStringLiteral("#,##0")},
        {u"fkNumeric", u"%2.2f", QStringLiteral("0.00")},
        {u"fkNumeric", u"%.3f", QStringLiteral("0.000")},
        {u"fkNumeric", u"%d", QStringLiteral("0")},
        {u"fkNumeric", u"%g", QString()},
        {u"fkNumeric", u"%2.2m", QStringLiteral("#,##0.00")},
        {u"fkNumeric", u"#,##0.00", QStringLiteral("#,##0.00")},
        {u"fkNumeric", u"%e", std::nullopt},
        {u"fkNumeric", u"%s", std::nullopt},
        {u"fkDateTime", u"dd.mm.yyyy", QStringLiteral("dd.MM.yyyy")},
        {u"fkDateTime", u"dd.mm.yyyy hh:nn", QStringLiteral("dd.MM.yyyy hh:mm")},
        {u"fkDateTime", u"hh:mm:ss", QStringLiteral("hh:mm:ss")},
        {u"fkDateTime", u"d mmmm yyyy", QStringLiteral("d MMMM yyyy")},
        {u"fkDateTime", u"yy/m/d", QStringLiteral("yy/M/d")},
        {u"fkDateTime", u"h:nn am/pm", QStringLiteral("h:mm AP")},
        {u"fkDateTime", u"\"Day\" dd", QStringLiteral("'Day' dd")},
        {u"fkDateTime", u"dd 'open", std::nullopt},
        {u"fkDateTime", u"ddddd", std::nullopt},
        {u"fkText", u"", QString()},
        {u"", u"", QString()},
        {u"fkBoolean", u"No,Yes", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fr3DisplayFormat(c.kind, c.format), c.ours)
            << QString::fromUtf16(c.kind).toStdString() << " "
            << QString::fromUtf16(c.format).toStdString();
}

} // namespace
