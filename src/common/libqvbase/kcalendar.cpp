// SPDX-License-Identifier: MIT
// The base library's UTC calendar: gmtime_r and timegm over the day counts
// of qvcalendar.hpp, with no state and no lock.
#include "qvbase.h"
#include "qvcalendar.hpp"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <limits>

namespace {

using qvcalendar::floor_div;
using qvcalendar::seconds_per_day;

// Fills *out from seconds since the epoch; false when the year does not fit.
bool break_down(std::int64_t seconds, struct tm *out)
{
    const qvcalendar::DayAndSecond split = qvcalendar::split_seconds(seconds);
    const qvcalendar::Civil civil = qvcalendar::civil_from_days(split.days);
    if (civil.year - 1900 < INT_MIN || civil.year - 1900 > INT_MAX)
        return false;
    out->tm_year = static_cast<int>(civil.year - 1900);
    out->tm_mon = static_cast<int>(civil.month) - 1;
    out->tm_mday = static_cast<int>(civil.day);
    out->tm_hour = static_cast<int>(split.second / 3600);
    out->tm_min = static_cast<int>(split.second / 60 % 60);
    out->tm_sec = static_cast<int>(split.second % 60);
    // 1970-01-01 was a Thursday, weekday 4.
    out->tm_wday = static_cast<int>(split.days - 7 * floor_div(split.days + 4, 7) + 4);
    out->tm_yday = static_cast<int>(split.days - qvcalendar::days_from_civil(civil.year, 1, 1));
    out->tm_isdst = 0;
#if defined(__USE_MISC) || defined(__APPLE__)
    // As the C library's gmtime_r names UTC.
    out->tm_gmtoff = 0;
    out->tm_zone = "GMT";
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
    const auto month = static_cast<unsigned>(fields->tm_mon - 12 * floor_div(fields->tm_mon, 12));
    const std::int64_t days = qvcalendar::days_from_civil(year, month + 1, 1) + fields->tm_mday - 1;
    const std::int64_t seconds = days * seconds_per_day + std::int64_t{fields->tm_hour} * 3600 +
                                 std::int64_t{fields->tm_min} * 60 + fields->tm_sec;
    // Where time_t has 32 bits, a time it cannot hold fails as the C
    // library's timegm fails on it, the fields left as they were.
    bool fits = true;
    if constexpr (sizeof(time_t) < sizeof(std::int64_t)) {
        fits = seconds >= std::numeric_limits<time_t>::min() &&
               seconds <= std::numeric_limits<time_t>::max();
    }
    struct tm normalised = {};
    if (!fits || !break_down(seconds, &normalised)) {
        errno = EOVERFLOW;
        return -1;
    }
    *fields = normalised;
    return static_cast<time_t>(seconds);
}
