// SPDX-License-Identifier: MIT
// The proleptic Gregorian calendar as integer arithmetic: civil dates and
// day counts from 1970-01-01.  Internal to the build, not installed: the
// base library's UTC calendar and libqvjson's timestamp converters both
// count days with it.
//
// days_from_civil and civil_from_days are Howard Hinnant's algorithms of
// the same names ("chrono-Compatible Low-Level Date Algorithms"), which
// derive them: years are shifted to begin on March 1, so that the leap day
// ends a year; a 400-year era then always holds 146097 days, and a day of
// the shifted year maps to its month by (5 * day + 2) / 153.  Within an era
// every quantity is small and not negative, so the arithmetic there is
// unsigned 32-bit.
#ifndef QVCALENDAR_HPP
#define QVCALENDAR_HPP

#include <array>
#include <cstdint>

namespace qvcalendar {

constexpr std::int64_t seconds_per_day = 86400;
constexpr std::int64_t days_per_era = 146097;
constexpr std::int64_t epoch_shift = 719468;  // days from 0000-03-01 to 1970-01-01

// a / b rounded towards negative infinity.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b)
{
    return a % b != 0 && (a < 0) != (b < 0) ? a / b - 1 : a / b;
}

struct Civil {
    std::int64_t year;
    unsigned month;  // [1, 12]
    unsigned day;    // [1, 31]
};

// Days from 1970-01-01 to year-month-day, month in [1, 12], day in [1, 31].
constexpr std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day)
{
    const std::int64_t shifted_year = month <= 2 ? year - 1 : year;
    const std::int64_t era = floor_div(shifted_year, 400);
    const auto year_of_era = static_cast<std::uint32_t>(shifted_year - era * 400);  // [0, 399]
    const std::uint32_t day_of_year =
        (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;  // [0, 365]
    const std::uint32_t day_of_era =
        year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;  // [0, 146096]
    return era * days_per_era + day_of_era - epoch_shift;
}

// The civil date of a day count from 1970-01-01.
constexpr Civil civil_from_days(std::int64_t days)
{
    const std::int64_t shifted = days + epoch_shift;
    const std::int64_t era = floor_div(shifted, days_per_era);
    const auto day_of_era =
        static_cast<std::uint32_t>(shifted - era * days_per_era);  // [0, 146096]
    const std::uint32_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) /
        365;  // [0, 399]
    const std::uint32_t day_of_year =
        day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);  // [0, 365]
    const std::uint32_t shifted_month = (5 * day_of_year + 2) / 153;  // [0, 11], from March
    const std::uint32_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
    return {era * 400 + year_of_era + (month <= 2 ? 1 : 0), month,
            day_of_year - (153 * shifted_month + 2) / 5 + 1};
}

// Seconds since the epoch as a day count and the second of that day.
struct DayAndSecond {
    std::int64_t days;
    std::uint32_t second;  // [0, 86399]
};

constexpr DayAndSecond split_seconds(std::int64_t seconds)
{
    // Quotient and remainder apart: days * seconds_per_day would overflow
    // for the smallest times.
    std::int64_t days = seconds / seconds_per_day;
    std::int64_t second = seconds % seconds_per_day;
    if (second < 0) {
        second += seconds_per_day;
        --days;
    }
    return {days, static_cast<std::uint32_t>(second)};
}

// The timestamp reader's years, -999 to 9999 and one less for a carry,
// counted from this many eras earlier, so that none is negative.
constexpr std::int64_t reader_eras_back = 3;

// days_from_civil(year, month, 1) for the fields the timestamp reader takes,
// with the month carried over as timegm carries it (13 is January of the
// next year, 0 December of the year before): year in [-999, 9999], month in
// [-9, 99].  Specialised for them, as it runs on every timestamp read: the
// shifted year is summed directly, without splitting it into eras.
constexpr std::int64_t days_to_month(int year, int month)
{
    // The month counted from March two years before, so that it is not
    // negative, and the shifted year it falls in, counted from year 0 of the
    // era reader_eras_back before.
    const auto months = static_cast<std::uint32_t>(month - 3 + 24);
    const std::uint32_t shifted_year =
        static_cast<std::uint32_t>(year + 400 * reader_eras_back) - 2 + months / 12;
    const std::uint32_t days_before_year =
        shifted_year * 365 + shifted_year / 4 - shifted_year / 100 + shifted_year / 400;
    const std::uint32_t day_of_year = (153 * (months % 12) + 2) / 5;
    return std::int64_t{days_before_year} + day_of_year - reader_eras_back * days_per_era -
           epoch_shift;
}

// Days from March 1 to the first of each month, January and February
// counted from the March of the year before: entry month - 1, by the same
// (153 * shifted month + 2) / 5 as days_from_civil.  At namespace scope, as
// a table inside a function is built on the stack at every call.
constexpr std::array<std::uint16_t, 12> days_from_march = [] {
    std::array<std::uint16_t, 12> days = {};
    for (unsigned month = 1; month <= 12; ++month) {
        const unsigned shifted_month = month > 2 ? month - 3 : month + 9;
        days[month - 1] = static_cast<std::uint16_t>((153 * shifted_month + 2) / 5);
    }
    return days;
}();

// days_from_civil(year, month, 1) for year in [0, 9999] and month in
// [1, 12], the fields of the usual timestamp text: the month's offset from
// the table, so no month is carried, and the shifted year counted from one
// era back, so that it is not negative even in January of year 0.
constexpr std::int64_t days_to_usual_month(std::uint32_t year, std::uint32_t month)
{
    const std::uint32_t shifted_year = year + 400 - (month <= 2 ? 1 : 0);  // [399, 10399]
    const std::uint32_t days = shifted_year * 365 + shifted_year / 4 - shifted_year / 100 +
                               shifted_year / 400 + days_from_march[month - 1];
    return std::int64_t{days} - days_per_era - epoch_shift;
}

static_assert(days_from_civil(1970, 1, 1) == 0);
static_assert(days_from_civil(2000, 3, 1) == 11017);
static_assert(civil_from_days(-1).year == 1969 && civil_from_days(-1).day == 31);
static_assert(civil_from_days(11016).month == 2 && civil_from_days(11016).day == 29);
static_assert(days_to_month(1970, 1) == 0 && days_to_month(2000, 3) == 11017);
static_assert(days_to_month(1970, 13) == 365 && days_to_month(1970, 0) == -31);
static_assert(days_to_month(-999, -9) == days_from_civil(-1000, 3, 1));
static_assert(days_to_month(9999, 99) == days_from_civil(10007, 3, 1));
static_assert(days_to_usual_month(1970, 1) == 0 && days_to_usual_month(2000, 3) == 11017);
static_assert(days_to_usual_month(0, 1) == days_from_civil(0, 1, 1));
static_assert(days_from_march[0] == 306 && days_from_march[2] == 0 && days_from_march[11] == 275);

}  // namespace qvcalendar

#endif  // QVCALENDAR_HPP
