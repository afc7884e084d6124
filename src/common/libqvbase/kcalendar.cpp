// The proleptic Gregorian UTC calendar, by integer arithmetic alone.
//
// Days are counted from 1970-01-01.  Years are shifted to begin on March 1
// so that the leap day falls at the end of a year; a 400-year era then
// always holds 146097 days, and a day of the shifted year maps to its month
// by the line (5 * day + 2) / 153, which fits the month lengths 31, 30, 31,
// 30, 31, 31, 30, 31, 30, 31, 31 and 28/29 from March on.
#include "qvbase.h"

#include <cerrno>
#include <climits>
#include <cstdint>

namespace {

constexpr std::int64_t seconds_per_day = 86400;
constexpr std::int64_t days_per_era = 146097;
// Days from 0000-03-01 to 1970-01-01.
constexpr std::int64_t epoch_shift = 719468;

constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b)
{
    return a % b != 0 && (a < 0) != (b < 0) ? a / b - 1 : a / b;
}

// Day number of year-month-day, month 1-12, day 1-31.
constexpr std::int64_t days_from_civil(std::int64_t year, int month, int day)
{
    const std::int64_t shifted_year = month <= 2 ? year - 1 : year;
    const std::int64_t era = floor_div(shifted_year, 400);
    const std::int64_t year_of_era = shifted_year - era * 400;  // 0-399
    const std::int64_t day_of_year =
        (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;  // 0-365
    const std::int64_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;  // 0-146096
    return era * days_per_era + day_of_era - epoch_shift;
}

struct Civil {
    std::int64_t year;
    int month;  // 1-12
    int day;    // 1-31
};

constexpr Civil civil_from_days(std::int64_t days)
{
    const std::int64_t shifted = days + epoch_shift;
    const std::int64_t era = floor_div(shifted, days_per_era);
    const std::int64_t day_of_era = shifted - era * days_per_era;  // 0-146096
    const std::int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;  // 0-399
    const std::int64_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);  // 0-365
    const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;              // 0-11, from March
    const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
    const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
    return {era * 400 + year_of_era + (month <= 2 ? 1 : 0), month, day};
}

static_assert(days_from_civil(1970, 1, 1) == 0);
static_assert(days_from_civil(2000, 3, 1) == 11017);
static_assert(civil_from_days(-1).year == 1969 && civil_from_days(-1).day == 31);
static_assert(civil_from_days(11016).month == 2 && civil_from_days(11016).day == 29);

// Fills *out from seconds since the epoch; false when the year does not fit.
bool break_down(std::int64_t seconds, struct tm *out)
{
    // Division and remainder separately: days * seconds_per_day would
    // overflow for the smallest times.
    std::int64_t days = seconds / seconds_per_day;
    std::int64_t second_of_day = seconds % seconds_per_day;
    if (second_of_day < 0) {
        second_of_day += seconds_per_day;
        --days;
    }
    const Civil civil = civil_from_days(days);
    if (civil.year - 1900 < INT_MIN || civil.year - 1900 > INT_MAX)
        return false;
    out->tm_year = static_cast<int>(civil.year - 1900);
    out->tm_mon = civil.month - 1;
    out->tm_mday = civil.day;
    out->tm_hour = static_cast<int>(second_of_day / 3600);
    out->tm_min = static_cast<int>(second_of_day / 60 % 60);
    out->tm_sec = static_cast<int>(second_of_day % 60);
    // 1970-01-01 was a Thursday, weekday 4.
    out->tm_wday = static_cast<int>(days - 7 * floor_div(days + 4, 7) + 4);
    out->tm_yday = static_cast<int>(days - days_from_civil(civil.year, 1, 1));
    out->tm_isdst = 0;
#if defined(__USE_MISC) || defined(__APPLE__)
    out->tm_gmtoff = 0;
    out->tm_zone = "UTC";
#endif
    return true;
}

}  // namespace

extern "C" struct tm *K_gmtime(const time_t *clock, struct tm *result)
{
    if (!break_down(static_cast<std::int64_t>(*clock), result)) {
        errno = EOVERFLOW;
        return nullptr;
    }
    return result;
}

extern "C" time_t K_timegm(struct tm *fields)
{
    // Every intermediate fits easily: |year| < 2^32, so |days| < 2^40 and
    // |seconds| < 2^57.
    const std::int64_t year =
        static_cast<std::int64_t>(fields->tm_year) + 1900 + floor_div(fields->tm_mon, 12);
    const int month = static_cast<int>(fields->tm_mon - 12 * floor_div(fields->tm_mon, 12));
    const std::int64_t days = days_from_civil(year, month + 1, 1) + fields->tm_mday - 1;
    const std::int64_t seconds = days * seconds_per_day + std::int64_t{fields->tm_hour} * 3600 +
                                 std::int64_t{fields->tm_min} * 60 + fields->tm_sec;
    struct tm normalised = {};
    if (!break_down(seconds, &normalised)) {
        errno = EOVERFLOW;
        return -1;
    }
    *fields = normalised;
    return static_cast<time_t>(seconds);
}
