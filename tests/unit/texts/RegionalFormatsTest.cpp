/*
 * Checks RegionalFormats, which builds FormatSettings from fixed values plus month and day names
 * and a year word taken from a TfrxResources table. It also checks that formatting uses the
 * process-wide settings, which change only when ApplyRegionalFormats is called.
 */
#include "RegionalFormats.h"

#include "DateTimeFormat.h"
#include "TextsTestSupport.h"
#include "TfrxResources.h"

#include <gtest/gtest.h>

namespace {

TEST(RegionalFormatsTest, NamesAndTheYearWordComeFromTheTable)
{
    TfrxResources table;
    // The key ranges run in order: qr0463–qr0474 are short months, qr0475–qr0486 long months,
    // qr0487–qr0493 short days from Sunday, and qr0494–qr0500 long days.
    table.LoadXmlText(FrcFile(R"(<StrRes Name="qr0462" Text="'y.'"/>
<StrRes Name="qr0463" Text="jan"/><StrRes Name="qr0474" Text="dec"/>
<StrRes Name="qr0475" Text="January"/><StrRes Name="qr0486" Text="December"/>
<StrRes Name="qr0487" Text="Sun"/><StrRes Name="qr0493" Text="Sat"/>
<StrRes Name="qr0494" Text="Sunday"/><StrRes Name="qr0500" Text="Saturday"/>)"));
    const FormatSettings settings = RegionalFormats(table);
    // The year word from qr0462 is appended after "d MMMM yyyy ".
    EXPECT_EQ(settings.longDateFormat, "d MMMM yyyy 'y.'");
    EXPECT_EQ(settings.shortMonthNames.front(), "jan");
    EXPECT_EQ(settings.shortMonthNames.back(), "dec");
    EXPECT_EQ(settings.longMonthNames.front(), "January");
    EXPECT_EQ(settings.longMonthNames.back(), "December");
    EXPECT_EQ(settings.shortDayNames.front(), "Sun");
    EXPECT_EQ(settings.shortDayNames.back(), "Sat");
    EXPECT_EQ(settings.longDayNames.front(), "Sunday");
    EXPECT_EQ(settings.longDayNames.back(), "Saturday");
    // Keys the table lacks keep their Russian defaults.
    EXPECT_EQ(settings.longMonthNames[2], QString::fromUtf8("Март"));
    EXPECT_EQ(settings.shortDayNames[1], QString::fromUtf8("Пн"));
}

TEST(RegionalFormatsTest, TheFixedSettings)
{
    // These values are the same whatever the table holds. The thousands separator is a no-break
    // space, and a window of 0 keeps two-digit years in the clock's century.
    const FormatSettings settings = RegionalFormats(TfrxResources());
    EXPECT_EQ(settings.currencyFormat, 1);
    EXPECT_EQ(settings.negativeCurrencyFormat, 5);
    EXPECT_EQ(settings.currencyDecimals, 2);
    EXPECT_EQ(settings.thousandsSeparator, QChar(0x00A0));
    EXPECT_EQ(settings.decimalSeparator, '.');
    EXPECT_EQ(settings.dateSeparator, '.');
    EXPECT_EQ(settings.timeSeparator, ':');
    EXPECT_EQ(settings.timeAmString, "");
    EXPECT_EQ(settings.timePmString, "");
    EXPECT_EQ(settings.twoDigitYearCenturyWindow, 0);
    EXPECT_EQ(settings.listSeparator, ';');
}

TEST(RegionalFormatsTest, ApplyingTakesTheProcessTableOnceAndForAll)
{
    const TDateTime march5 = EncodeDateTime({2016, 3, 5});
    EXPECT_EQ(FormatDateTime("MMMM", march5), QString::fromUtf8("Март"));
    // qr0477 is the long name of March, qr0475 plus 2. Adding it changes nothing until
    // ApplyRegionalFormats copies the table into the current settings.
    Resources().AddText("qr0477", "Mart");
    EXPECT_EQ(FormatDateTime("MMMM", march5), QString::fromUtf8("Март"));
    ApplyRegionalFormats();
    EXPECT_EQ(FormatDateTime("MMMM", march5), "Mart");
    EXPECT_EQ(CurrentFormatSettings().longMonthNames[2], "Mart");
}

} // namespace
