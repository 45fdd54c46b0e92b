#pragma once

#include <QChar>
#include <QString>
#include <array>

class TfrxResources;

// The regional formats every formatting and parsing of the program uses when
// it is given no explicit pattern. Patterns: d dd day, ddd dddd day name,
// M MM month, MMM MMMM month name, yy yyyy year, h hh hour, m mm minute,
// s ss second, z zzz millisecond; "/" and ":" stand for the separators.
struct FormatSettings {
    int currencyFormat = 0;
    int negativeCurrencyFormat = 0;
    int currencyDecimals = 0;
    QString currencySign;
    QChar thousandsSeparator;
    QChar decimalSeparator;
    QChar dateSeparator;
    QString shortDateFormat;
    QString longDateFormat;
    QChar timeSeparator;
    QString timeAmString;
    QString timePmString;
    QString shortTimeFormat;
    QString longTimeFormat;
    std::array<QString, 12> shortMonthNames;
    std::array<QString, 12> longMonthNames;
    std::array<QString, 7> shortDayNames; // Sunday first
    std::array<QString, 7> longDayNames;  // Sunday first
    // 0: a two-digit year is a year of the current century.
    int twoDigitYearCenturyWindow = 0;
    QChar listSeparator;
};

// The program's fixed formats with the month and day names of the table.
FormatSettings RegionalFormats(const TfrxResources& table);

// Makes RegionalFormats(Resources()) the formats of the process. Start-up
// calls it once, after the language is loaded.
void ApplyRegionalFormats();

// The formats of the process; until ApplyRegionalFormats, those of the
// default texts.
FormatSettings CurrentFormatSettings();
