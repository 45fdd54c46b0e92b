#include "DateTime.h"

#include <cmath>
#include <ctime>
#include <stdexcept>

namespace {

using namespace std::chrono;

constexpr long long MSecsPerDay = 24LL * 60 * 60 * 1000;
constexpr sys_days Epoch = sys_days{year{1899} / December / 30};

} // namespace

TDateTime EncodeDateTime(const DateTimeParts& parts)
{
    const year_month_day date{year{parts.year}, month{static_cast<unsigned>(parts.month)},
                              day{static_cast<unsigned>(parts.day)}};
    if (!date.ok() || parts.hour < 0 || parts.hour > 23 || parts.minute < 0 || parts.minute > 59 ||
        parts.second < 0 || parts.second > 59 || parts.millisecond < 0 || parts.millisecond > 999) {
        throw std::out_of_range("invalid date or time");
    }
    const double days = static_cast<double>((sys_days{date} - Epoch).count());
    const double msecs =
        ((parts.hour * 60.0 + parts.minute) * 60.0 + parts.second) * 1000.0 + parts.millisecond;
    const double fraction = msecs / MSecsPerDay;
    // Before the epoch the time of day still counts forwards from midnight.
    return days >= 0 ? days + fraction : days - fraction;
}

DateTimeParts DecodeDateTime(TDateTime value)
{
    long long days = static_cast<long long>(std::trunc(value));
    long long msecs = std::llround(std::fabs(value - static_cast<double>(days)) * MSecsPerDay);
    if (msecs >= MSecsPerDay) {
        msecs -= MSecsPerDay;
        days += value >= 0 ? 1 : -1;
    }
    const year_month_day date{Epoch + std::chrono::days{days}};
    DateTimeParts parts;
    parts.year = static_cast<int>(date.year());
    parts.month = static_cast<int>(static_cast<unsigned>(date.month()));
    parts.day = static_cast<int>(static_cast<unsigned>(date.day()));
    parts.hour = static_cast<int>(msecs / 3600000);
    parts.minute = static_cast<int>(msecs / 60000 % 60);
    parts.second = static_cast<int>(msecs / 1000 % 60);
    parts.millisecond = static_cast<int>(msecs % 1000);
    return parts;
}

int DayOfWeek(TDateTime value)
{
    const DateTimeParts parts = DecodeDateTime(value);
    const year_month_day date{year{parts.year}, month{static_cast<unsigned>(parts.month)},
                              day{static_cast<unsigned>(parts.day)}};
    return static_cast<int>(weekday{sys_days{date}}.c_encoding()) + 1;
}

TDateTime ToLocalDateTime(SystemTimePoint instant)
{
    const auto msecs = duration_cast<milliseconds>(instant.time_since_epoch()).count();
    const std::time_t seconds =
        static_cast<std::time_t>(msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000);
    // Callers convert many instants of the same second (a timer tick, a batch
    // of log lines); the time zone look-up is the expensive part.
    thread_local std::time_t cachedSeconds = 0;
    thread_local TDateTime cachedSecond = -1;
    if (cachedSecond < 0 || seconds != cachedSeconds) {
        std::tm local{};
        localtime_r(&seconds, &local);
        DateTimeParts parts;
        parts.year = local.tm_year + 1900;
        parts.month = local.tm_mon + 1;
        parts.day = local.tm_mday;
        parts.hour = local.tm_hour;
        parts.minute = local.tm_min;
        // A leap second is shown as the last second of its minute.
        parts.second = local.tm_sec > 59 ? 59 : local.tm_sec;
        cachedSecond = EncodeDateTime(parts);
        cachedSeconds = seconds;
    }
    const double fraction = static_cast<double>(msecs - static_cast<long long>(seconds) * 1000) /
                            static_cast<double>(MSecsPerDay);
    return cachedSecond >= 0 ? cachedSecond + fraction : cachedSecond - fraction;
}

SystemTimePoint FromLocalDateTime(TDateTime local)
{
    const DateTimeParts parts = DecodeDateTime(local);
    std::tm tm{};
    tm.tm_year = parts.year - 1900;
    tm.tm_mon = parts.month - 1;
    tm.tm_mday = parts.day;
    tm.tm_hour = parts.hour;
    tm.tm_min = parts.minute;
    tm.tm_sec = parts.second;
    tm.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&tm);
    return system_clock::from_time_t(seconds) + milliseconds{parts.millisecond};
}
