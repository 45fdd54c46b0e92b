/*
 * Builds the program's fixed date, time, number and currency formats, taking month and day names
 * from a text table, and keeps one process-wide copy. ApplyRegionalFormats rebuilds that copy from
 * the loaded texts under an exclusive lock, and CurrentFormatSettings hands out copies under a
 * shared lock. Until the first apply, the copy comes from a table with nothing loaded, so the
 * names are the built-in defaults.
 */
#include "RegionalFormats.h"

#include "TfrxResources.h"

#include <QLocale>
#include <mutex>
#include <shared_mutex>

namespace {

struct DefaultName {
    const char* key;
    const char* text;
};

// Index 0 is January. The day arrays below begin with Sunday, as FormatSettings expects.
constexpr DefaultName ShortMonthNames[12] = {
    {"qr0463", "янв"}, {"qr0464", "фев"}, {"qr0465", "мар"}, {"qr0466", "апр"},
    {"qr0467", "май"}, {"qr0468", "июн"}, {"qr0469", "июл"}, {"qr0470", "авг"},
    {"qr0471", "сен"}, {"qr0472", "окт"}, {"qr0473", "ноя"}, {"qr0474", "дек"}};
constexpr DefaultName LongMonthNames[12] = {
    {"qr0475", "Январь"},   {"qr0476", "Февраль"}, {"qr0477", "Март"},   {"qr0478", "Апрель"},
    {"qr0479", "Май"},      {"qr0480", "Июнь"},    {"qr0481", "Июль"},   {"qr0482", "Август"},
    {"qr0483", "Сентябрь"}, {"qr0484", "Октябрь"}, {"qr0485", "Ноябрь"}, {"qr0486", "Декабрь"}};
constexpr DefaultName ShortDayNames[7] = {{"qr0487", "Вс"}, {"qr0488", "Пн"}, {"qr0489", "Вт"},
                                          {"qr0490", "Ср"}, {"qr0491", "Чт"}, {"qr0492", "Пт"},
                                          {"qr0493", "Сб"}};
constexpr DefaultName LongDayNames[7] = {{"qr0494", "воскресенье"}, {"qr0495", "понедельник"},
                                         {"qr0496", "вторник"},     {"qr0497", "среда"},
                                         {"qr0498", "четверг"},     {"qr0499", "пятница"},
                                         {"qr0500", "суббота"}};

// Each name is looked up by its key in the table, and its default text is used when the key is
// absent.
template <size_t N>
std::array<QString, N> Names(const TfrxResources& table, const DefaultName (&names)[N])
{
    std::array<QString, N> result;
    for (size_t i = 0; i < N; ++i)
        result[i] =
            table.Localize(QString::fromUtf8(names[i].key), QString::fromUtf8(names[i].text));
    return result;
}

std::shared_mutex currentGuard;

// Built on first use from a new table with nothing loaded into it. Callers hold currentGuard
// around every read and write.
FormatSettings& Current()
{
    static FormatSettings current = RegionalFormats(TfrxResources());
    return current;
}

} // namespace

FormatSettings RegionalFormats(const TfrxResources& table)
{
    FormatSettings settings;
    settings.currencyFormat = 1;
    settings.negativeCurrencyFormat = 5;
    settings.currencyDecimals = 2;
    // The currency sign is taken from the system locale; every other value here is fixed.
    settings.currencySign = QLocale::system().currencySymbol();
    // The thousands separator is a no-break space.
    settings.thousandsSeparator = QChar(0x00A0);
    settings.decimalSeparator = QLatin1Char('.');
    settings.dateSeparator = QLatin1Char('.');
    settings.shortDateFormat = QStringLiteral("dd.MM.yyyy");
    // The suffix comes from the table under qr0462. Its default is quoted so that the pattern
    // reads it literally.
    settings.longDateFormat = QStringLiteral("d MMMM yyyy ") +
                              table.Localize(QStringLiteral("qr0462"), QStringLiteral("'г.'"));
    settings.timeSeparator = QLatin1Char(':');
    settings.shortTimeFormat = QStringLiteral("h:mm");
    settings.longTimeFormat = QStringLiteral("h:mm:ss");
    settings.shortMonthNames = Names(table, ShortMonthNames);
    settings.longMonthNames = Names(table, LongMonthNames);
    settings.shortDayNames = Names(table, ShortDayNames);
    settings.longDayNames = Names(table, LongDayNames);
    settings.twoDigitYearCenturyWindow = 0;
    settings.listSeparator = QLatin1Char(';');
    return settings;
}

void ApplyRegionalFormats()
{
    // The formats are built before the lock is taken, so the table lookups never run while
    // currentGuard is held.
    FormatSettings settings = RegionalFormats(Resources());
    const std::unique_lock lock(currentGuard);
    Current() = std::move(settings);
}

FormatSettings CurrentFormatSettings()
{
    // The copy is made under the shared lock, so a caller never sees a half-replaced set of
    // formats.
    const std::shared_lock lock(currentGuard);
    return Current();
}
