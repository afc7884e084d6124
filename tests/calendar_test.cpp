// SPDX-License-Identifier: MIT
// The calendar of the timestamp converters over all the reader reads: its
// days_to_month against the general days_from_civil for every year and
// month it can be given, carried months included; the usual text's month
// table and days_to_usual_month against it likewise; and every day from
// -999-01-01 to 9999-12-31, counted by the Gregorian leap rule alone,
// through the day counts and through json_time_t and json_time_t_value.
#include "qvcalendar.hpp"
#include "qvjson.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using qvcalendar::days_from_civil;

TEST(Calendar, DaysToMonthIsDaysFromCivilForEveryYearAndMonthTheReaderTakes)
{
    // Month m of year y is month (m - 1) mod 12 + 1 of the year
    // y + floor((m - 1) / 12).
    for (int year = -999; year <= 9999; ++year) {
        for (int month = -9; month <= 99; ++month) {
            const std::int64_t carry = qvcalendar::floor_div(month - 1, 12);
            const auto civil_month = static_cast<unsigned>(month - 12 * carry);
            ASSERT_EQ(qvcalendar::days_to_month(year, month),
                      days_from_civil(year + carry, civil_month, 1))
                << year << '-' << month;
        }
    }
}

TEST(Calendar, TheUsualTextsMonthTableIsDaysFromCivil)
{
    // Each entry is the days from March 1 to the first of its month, of the
    // year before for January and February; days_to_usual_month with it is
    // days_from_civil for every year and month the usual text holds.
    for (unsigned month = 1; month <= 12; ++month) {
        const std::int64_t march = days_from_civil(month <= 2 ? 1999 : 2000, 3, 1);
        EXPECT_EQ(qvcalendar::days_from_march[month - 1], days_from_civil(2000, month, 1) - march)
            << month;
    }
    for (std::uint32_t year = 0; year <= 9999; ++year) {
        for (std::uint32_t month = 1; month <= 12; ++month) {
            ASSERT_EQ(qvcalendar::days_to_usual_month(year, month), days_from_civil(year, month, 1))
                << year << '-' << month;
        }
    }
}

bool is_leap(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int days_in_month(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

// -999-01-01 and 9999-12-31, in days from 1970-01-01.
constexpr std::int64_t first_day = -93692592000 / qvcalendar::seconds_per_day;
constexpr std::int64_t last_day = 253402300799 / qvcalendar::seconds_per_day;

// The day count of January 1 of year, by the leap rule from first_day.
std::int64_t first_day_of(int year)
{
    std::int64_t day = first_day;
    for (int y = -999; y < year; ++y)
        day += is_leap(y) ? 366 : 365;
    return day;
}

// The days of the years from first to last, each the day after the one
// before: day counts both ways, and the text of its midnight from
// json_time_t, which json_time_t_value reads back as the same second.
class EveryDay : public testing::TestWithParam<int> {};

TEST_P(EveryDay, CountsWritesAndReadsBackFromItsDate)
{
    const int first = GetParam();
    const int last = std::min(first + 999, 9999);
    std::int64_t day = first_day_of(first);
    for (int year = first; year <= last; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int mday = 1; mday <= days_in_month(year, month); ++mday, ++day) {
                const auto civil_month = static_cast<unsigned>(month);
                const auto civil_day = static_cast<unsigned>(mday);
                ASSERT_EQ(days_from_civil(year, civil_month, civil_day), day)
                    << year << '-' << month << '-' << mday;
                const qvcalendar::Civil civil = qvcalendar::civil_from_days(day);
                ASSERT_TRUE(civil.year == year && civil.month == civil_month &&
                            civil.day == civil_day)
                    << day;
                ASSERT_EQ(qvcalendar::days_to_month(year, month) + mday - 1, day) << day;

                char expected[64];
                static_cast<void>(std::snprintf(expected, sizeof expected,
                                                "%04d-%02d-%02d 00:00:00 UTC", year, month, mday));
                const std::int64_t seconds = day * qvcalendar::seconds_per_day;
                const qvjson::json_ptr read(json_string(expected));
                if (!qvtest::time_t_holds(seconds)) {
                    // Where time_t has 32 bits, a midnight beyond it is not
                    // given to json_time_t, and its text is refused.
                    ASSERT_EQ(json_time_t_value(read.get()), -1) << expected;
                    continue;
                }
                const auto midnight = qvtest::narrow<time_t>(seconds);
                const qvjson::json_ptr json(json_time_t(midnight));
                const char *text = json_string_value(json.get());
                ASSERT_TRUE(text != nullptr && std::strcmp(text, expected) == 0)
                    << midnight << ": " << (text != nullptr ? text : "NULL") << ", not "
                    << expected;
                ASSERT_EQ(json_time_t_value(json.get()), midnight) << expected;
            }
        }
    }
    if (last == 9999) {
        EXPECT_EQ(day - 1, last_day);
    }
}

// A thousand years a test, so that they run side by side.
INSTANTIATE_TEST_SUITE_P(Millennia, EveryDay,
                         testing::Values(-999, 1, 1001, 2001, 3001, 4001, 5001, 6001, 7001, 8001,
                                         9001),
                         [](const testing::TestParamInfo<int> &param) {
                             return "From" + std::string(param.param < 0 ? "Minus" : "") +
                                    std::to_string(param.param < 0 ? -param.param : param.param);
                         });

}  // namespace
