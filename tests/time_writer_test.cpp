// SPDX-License-Identifier: MIT
// The timestamp writers, json_timeval and json_time_t: tables of times and
// their texts, then against the model of time_model.h (gmtime_r and
// snprintf) on years of every number of digits, on every value of each
// pair of fraction digits and on random times at every precision; and every
// text they write of the years -999 to 9999 reads back as its time.
#include "qvjson.h"
#include "support.h"
#include "time_model.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using qvjson::json_ptr;
using qvtest::model_write;
using qvtest::narrow;
using qvtest::take_text;
using qvtest::time_t_holds;

/* ---- Tables ------------------------------------------------------------ */

// The seconds of a case are the same on every machine; where they do not
// fit in this build's time_t (past 2038 where it has 32 bits), no timeval
// holds them, and the case is not run.
struct WriteCase {
    std::int64_t seconds;
    long microseconds;
    std::size_t precision;
    const char *text;  // nullptr: no value
};

// The text json_timeval writes for {seconds, microseconds}; nullopt for NULL.
std::optional<std::string> written(time_t seconds, long microseconds, std::size_t precision)
{
    const struct timeval tv = {seconds, microseconds};
    return take_text(json_timeval(&tv, precision));
}

// Each case's time is written as its text, or not at all; the number of
// cases beyond this build's time_t is recorded.
void expect_writes(const WriteCase *begin, const WriteCase *end)
{
    int beyond = 0;
    for (const WriteCase *c = begin; c != end; ++c) {
        if (!time_t_holds(c->seconds)) {
            ++beyond;
            continue;
        }
        const std::optional<std::string> text =
            written(narrow<time_t>(c->seconds), c->microseconds, c->precision);
        const std::string where = "{" + std::to_string(c->seconds) + ", " +
                                  std::to_string(c->microseconds) + "} at " +
                                  std::to_string(c->precision);
        if (c->text == nullptr) {
            EXPECT_EQ(text, std::nullopt) << where;
        } else {
            EXPECT_EQ(text, std::optional<std::string>(c->text)) << where;
        }
    }
    if (beyond != 0)
        testing::Test::RecordProperty("beyond_time_t", beyond);
}

TEST(TimevalWriter, PrecisionGivesTheNumberOfFractionDigitsUpToSix)
{
    const WriteCase cases[] = {
        {1370088000, 250000, 0, "2013-06-01 12:00:00 UTC"},
        {1370088000, 250000, 1, "2013-06-01 12:00:00.2 UTC"},
        {1370088000, 250000, 3, "2013-06-01 12:00:00.250 UTC"},
        {1370088000, 250000, 6, "2013-06-01 12:00:00.250000 UTC"},
        {1370088000, 250000, 9, "2013-06-01 12:00:00.250000 UTC"},
        {1370088000, 123456, 0, "2013-06-01 12:00:00 UTC"},
        {1370088000, 123456, 1, "2013-06-01 12:00:00.1 UTC"},
        {1370088000, 123456, 2, "2013-06-01 12:00:00.12 UTC"},
        {1370088000, 123456, 3, "2013-06-01 12:00:00.123 UTC"},
        {1370088000, 123456, 4, "2013-06-01 12:00:00.1234 UTC"},
        {1370088000, 123456, 5, "2013-06-01 12:00:00.12345 UTC"},
        {1370088000, 123456, 6, "2013-06-01 12:00:00.123456 UTC"},
        {1370088000, 123456, 7, "2013-06-01 12:00:00.123456 UTC"},
        {1370088000, 123456, 8, "2013-06-01 12:00:00.123456 UTC"},
        {1370088000, 123456, 9, "2013-06-01 12:00:00.123456 UTC"},
        {1370088000, 123456, SIZE_MAX, "2013-06-01 12:00:00.123456 UTC"},
        // 2^32, which an unsigned int would take as 0, where size_t holds it;
        // else 2^31.
        {1370088000, 123456,
         narrow<std::size_t>(std::uint64_t{1} << (sizeof(std::size_t) > 4 ? 32 : 31)),
         "2013-06-01 12:00:00.123456 UTC"},
    };
    expect_writes(std::begin(cases), std::end(cases));
}

TEST(TimevalWriter, FractionIsCutFromTheZeroPaddedCountNeverRounded)
{
    const WriteCase cases[] = {
        {0, 5, 3, "1970-01-01 00:00:00.000 UTC"},
        {0, 5, 6, "1970-01-01 00:00:00.000005 UTC"},
        {0, 999999, 1, "1970-01-01 00:00:00.9 UTC"},
        {0, 999999, 5, "1970-01-01 00:00:00.99999 UTC"},
        {0, 999999, 6, "1970-01-01 00:00:00.999999 UTC"},
        {-1, 999999, 3, "1969-12-31 23:59:59.999 UTC"},
        {0, 0, 6, "1970-01-01 00:00:00.000000 UTC"},
        {0, 40000, 2, "1970-01-01 00:00:00.04 UTC"},
    };
    expect_writes(std::begin(cases), std::end(cases));
}

TEST(TimevalWriter, MicrosecondsOutsideTheSecondGiveNoValueAtAnyPrecision)
{
    const WriteCase cases[] = {
        {1370088000, -1, 0, nullptr},      {1370088000, -1, 3, nullptr},
        {1370088000, 1000000, 0, nullptr}, {1370088000, 1000000, 6, nullptr},
        {0, LONG_MIN, 1, nullptr},         {0, LONG_MAX, 9, nullptr},
    };
    expect_writes(std::begin(cases), std::end(cases));
}

TEST(TimevalWriter, CalendarFromTheFirstToTheLastYearThatFitsAnInt)
{
    const WriteCase cases[] = {
        {0, 0, 0, "1970-01-01 00:00:00 UTC"},
        {1000000000, 0, 0, "2001-09-09 01:46:40 UTC"},
        {-1, 0, 0, "1969-12-31 23:59:59 UTC"},
        {1330473600, 0, 0, "2012-02-29 00:00:00 UTC"},
        {2147483647, 0, 0, "2038-01-19 03:14:07 UTC"},
        {-62135596800, 0, 0, "0001-01-01 00:00:00 UTC"},
        {-30641760000, 0, 0, "0999-01-01 00:00:00 UTC"},
        {-62167219200, 0, 0, "0000-01-01 00:00:00 UTC"},
        {-62167219201, 0, 0, "-001-12-31 23:59:59 UTC"},
        {-93692592000, 0, 0, "-999-01-01 00:00:00 UTC"},
        {253402300799, 0, 0, "9999-12-31 23:59:59 UTC"},
        {253402300800, 0, 0, "10000-01-01 00:00:00 UTC"},
        // The last second of the year INT_MAX, and the first of the next.
        {67767976233532799, 0, 0, "2147483647-12-31 23:59:59 UTC"},
        {67767976233532800, 0, 0, nullptr},
        // The first second of the record's year INT_MIN, and the one before.
        {-67768040609740800, 0, 0, "-2147481748-01-01 00:00:00 UTC"},
        {-67768040609740801, 0, 0, nullptr},
        {LLONG_MAX, 0, 0, nullptr},
        {LLONG_MIN, 0, 3, nullptr},
    };
    expect_writes(std::begin(cases), std::end(cases));
}

TEST(TimevalWriter, NullTimevalGivesNoValue)
{
    EXPECT_EQ(json_timeval(nullptr, 0), nullptr);
    EXPECT_EQ(json_timeval(nullptr, 6), nullptr);
}

TEST(TimeTWriter, IsTheTimevalWriterWithoutAFraction)
{
    for (const std::int64_t seconds :
         {std::int64_t{0}, std::int64_t{1000000000}, std::int64_t{-1}, std::int64_t{1370088000},
          std::int64_t{253402300800}, std::int64_t{-62167219201}, std::int64_t{LLONG_MAX},
          std::int64_t{67767976233532800}, std::int64_t{INT32_MAX}, std::int64_t{INT32_MIN}}) {
        if (!time_t_holds(seconds))
            continue;  // no time_t of this build holds it
        const auto t = narrow<time_t>(seconds);
        EXPECT_EQ(take_text(json_time_t(t)), written(t, 0, 0)) << seconds;
    }
    EXPECT_EQ(take_text(json_time_t(1000000000)), "2001-09-09 01:46:40 UTC");
    EXPECT_EQ(take_text(json_time_t(-1)), "1969-12-31 23:59:59 UTC");
}

/* ---- Against gmtime_r and snprintf ------------------------------------ */

// The first second of year in UTC, as timegm gives it where time_t has 64
// bits: the day count of the proleptic Gregorian calendar (Hinnant's
// days_from_civil of January 1), so that the times are the same on every
// machine.
std::int64_t first_second_of(long long year)
{
    const long long shifted = year - 1;  // January counts with the year before
    const long long era = (shifted >= 0 ? shifted : shifted - 399) / 400;
    const long long year_of_era = shifted - era * 400;
    const long long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + 306;
    return (era * 146097 + day_of_era - 719468) * 86400;
}

TEST(TimevalWriterAgainstGmtimeR, YearsOfEveryNumberOfDigitsAndBothEndsOfInt)
{
    // Times around the first second of years with one to ten digits, of
    // either sign, and around the ends of the years that fit in an int,
    // where the writer stops.
    std::vector<std::int64_t> times;
    std::vector<long long> years = {0, 1, 1969, 1970, 9999, 10000};
    for (long long year = 1; year <= 1000000000; year *= 10) {
        for (const long long y : {year - 1, year, year + 1}) {
            years.push_back(y);
            years.push_back(-y);
        }
    }
    years.push_back(INT_MAX);
    years.push_back(INT_MIN + 1900LL);
    for (const long long year : years) {
        const std::int64_t first = first_second_of(year);
        for (const std::int64_t delta : {-86401, -86400, -1, 0, 1, 86399, 86400})
            times.push_back(first + delta);
    }
    // The last second of year INT_MAX (not a leap year) and the one after.
    times.push_back(first_second_of(INT_MAX) + 365LL * 86400 - 1);
    times.push_back(first_second_of(INT_MAX) + 365LL * 86400);
    // The writer is given the times that this build's time_t holds: where it
    // has 32 bits, those of the years 1902 to 2037.
    int given = 0;
    for (const std::int64_t time : times) {
        if (!time_t_holds(time))
            continue;
        ++given;
        const auto seconds = narrow<time_t>(time);
        struct tm fields = {};
        const bool fits =
            gmtime_r(&seconds, &fields) != nullptr && fields.tm_year <= INT_MAX - 1900;
        for (const std::size_t precision : {0U, 1U, 3U, 6U, 7U}) {
            const struct timeval tv = {seconds, 123456};
            const std::optional<std::string> text = take_text(json_timeval(&tv, precision));
            ASSERT_EQ(text.has_value(), fits) << seconds;
            if (fits) {
                ASSERT_EQ(*text, model_write(seconds, 123456, precision)) << seconds;
            }
        }
    }
    EXPECT_GT(given, 0);
    RecordProperty("times", given);
}

TEST(TimevalWriterAgainstSnprintf, EveryValueOfEachPairOfFractionDigitsAtEveryPrecision)
{
    // A stride of 7 through the microsecond counts meets every value of each
    // of their three pairs of digits, many times over; precisions 0 to 7 in
    // turn.
    std::size_t precision = 0;
    for (long microseconds = 0; microseconds < 1000000; microseconds += 7) {
        const struct timeval tv = {1370088000, microseconds};
        ASSERT_EQ(take_text(json_timeval(&tv, precision)),
                  model_write(tv.tv_sec, microseconds, precision))
            << microseconds << " at " << precision;
        precision = (precision + 1) % 8;
    }
}

// Times from first to last, as far as this build's time_t reaches (1901 to
// 2038 where it has 32 bits), half of them before 1970, with the edges of
// the range and of the second.
std::vector<struct timeval> sample_times(std::uint32_t seed, int count, std::int64_t from,
                                         std::int64_t to)
{
    const time_t first = qvtest::clip_to_time_t(from);
    const time_t last = qvtest::clip_to_time_t(to);
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<time_t> before(first, -1);
    std::uniform_int_distribution<time_t> after(0, last);
    std::uniform_int_distribution<long> micro(0, 999999);
    std::vector<struct timeval> times = {{first, 0}, {last, 999999}, {-1, 999999},    {0, 0},
                                         {-1, 0},    {951782400, 1}, {first, 999999}, {last, 0}};
    for (int i = 0; i < count; ++i) {
        const time_t seconds = i % 2 == 0 ? before(random) : after(random);
        long microseconds = micro(random);
        if (i % 7 == 0)
            microseconds = (i / 7) % 2 == 0 ? 0 : 999999;
        times.push_back({seconds, microseconds});
    }
    return times;
}

constexpr std::int64_t year_1 = -62135596800;          // 0001-01-01 00:00:00
constexpr std::int64_t year_9999 = 253402300799;       // 9999-12-31 23:59:59
constexpr std::int64_t year_minus_999 = -93692592000;  // -999-01-01 00:00:00

TEST(TimevalWriterAgainstGmtimeR, RandomTimesOfTheYears1To9999AtEveryPrecision)
{
    for (const struct timeval &tv : sample_times(1, 20000, year_1, year_9999)) {
        for (std::size_t precision = 0; precision <= 9; ++precision) {
            ASSERT_EQ(take_text(json_timeval(&tv, precision)),
                      model_write(tv.tv_sec, tv.tv_usec, precision))
                << '{' << tv.tv_sec << ", " << tv.tv_usec << "} at " << precision;
        }
    }
}

TEST(TimevalRoundTrip, EveryTextAtPrecisionSixReadsBackToTheSameTime)
{
    // Years -999 to 9999: all those whose year fits in four characters.
    for (const struct timeval &tv : sample_times(2, 50000, year_minus_999, year_9999)) {
        const json_ptr json(json_timeval(&tv, 6));
        struct timeval back = {};
        ASSERT_EQ(json_timeval_value(json.get(), &back), &back) << json_string_value(json.get());
        ASSERT_EQ(back.tv_sec, tv.tv_sec) << json_string_value(json.get());
        ASSERT_EQ(back.tv_usec, tv.tv_usec) << json_string_value(json.get());
    }
}

}  // namespace
