// SPDX-License-Identifier: MIT
// Reference models of the timestamp text, built from the C library's own
// routines: the reader from sscanf, strcmp and timegm, the writer from
// gmtime_r and snprintf.
#pragma once

#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace qvtest {

struct ModelReading {
    bool ok = false;
    time_t seconds = 0;
    long microseconds = 0;
    // False where the fraction's value * 1000000 / 10^positions would leave
    // 64 bits (more than 12 positions); the reading is then the exact one:
    // the same rule on the first twelve positions, the rest cut.
    bool literal = true;
};

inline long long power_of_ten(int exponent)
{
    long long result = 1;
    while (exponent-- > 0)
        result *= 10;
    return result;
}

// The fraction at text as ".%ld%n" and the literal arithmetic take it with
// a 64-bit long, as ".%lld%n" takes it on every machine: its length (0 when
// not taken) and microseconds.
inline std::size_t model_fraction(const char *text, long *microseconds, bool *literal)
{
    *microseconds = 0;
    *literal = true;
    long long value = 0;
    int count = -1;
    // NOLINTNEXTLINE(cert-err34-c): the model is sscanf's reading, overflow included
    if (std::sscanf(text, ".%lld%n", &value, &count) != 1 || value < 0)
        return 0;
    const int positions = count - 1;
    long long product = 0;
    if (positions <= 18 && !__builtin_mul_overflow(value, 1000000LL, &product)) {
        const long long scale = power_of_ten(positions);
        if (value >= scale)
            return 0;
        *microseconds = static_cast<long>(product / scale);
        return static_cast<std::size_t>(count);
    }
    // Cutting digits off the end does not change value * 10^6 / 10^positions
    // while six positions remain, so the first twelve give it exactly.  When
    // those are all white space and sign, the fraction is below 10^-12 s.
    *literal = false;
    const std::string head(text, 1 + 12);
    long long head_value = 0;
    int head_count = -1;
    // NOLINTNEXTLINE(cert-err34-c): as above
    if (std::sscanf(head.c_str(), ".%lld%n", &head_value, &head_count) == 1)
        *microseconds = static_cast<long>(head_value * 1000000 / power_of_ten(head_count - 1));
    return static_cast<std::size_t>(count);
}

inline ModelReading model_read(const char *text)
{
    ModelReading reading;
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int consumed = -1;
    // NOLINTNEXTLINE(cert-err34-c): the model is sscanf's reading
    if (std::sscanf(text, "%04d-%02d-%02d %02d:%02d:%02d%n", &year, &month, &day, &hour, &minute,
                    &second, &consumed) != 6)
        return reading;
    long microseconds = 0;
    const char *rest = text + consumed;
    rest += model_fraction(rest, &microseconds, &reading.literal);
    if (std::strcmp(rest, " UTC") != 0)
        return reading;

    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // Where time_t has 32 bits, timegm fails on a time it cannot hold.
    const time_t seconds = timegm(&fields);
    if (seconds == -1 && !(fields.tm_year == 69 && fields.tm_mon == 11 && fields.tm_mday == 31 &&
                           fields.tm_hour == 23 && fields.tm_min == 59 && fields.tm_sec == 59))
        return reading;
    reading.ok = true;
    reading.seconds = seconds;
    reading.microseconds = microseconds;
    return reading;
}

// The text of {seconds, microseconds} at precision: gmtime_r and snprintf,
// the fraction as the leading characters of the six-digit count.
inline std::string model_write(time_t seconds, long microseconds, std::size_t precision)
{
    struct tm fields = {};
    gmtime_r(&seconds, &fields);
    char text[64];
    static_cast<void>(std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d",
                                    fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                                    fields.tm_hour, fields.tm_min, fields.tm_sec));
    std::string result = text;
    if (precision > 0) {
        char count[16];
        static_cast<void>(std::snprintf(count, sizeof count, "%06ld", microseconds));
        result += '.';
        result.append(count, std::min<std::size_t>(precision, 6));
    }
    return result + " UTC";
}

}  // namespace qvtest
