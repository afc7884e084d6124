// SPDX-License-Identifier: MIT
// The base-library layer: bounded strings, the UTC calendar (against glibc's
// gmtime_r and timegm as the oracle) and the status messages.
#include "qvbase.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <string>

namespace {

TEST(BoundedStrings, CopyCutsAndTerminates)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(K_strlcpy(buffer, "abc", sizeof buffer), 3U);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(K_strlcpy(buffer, "abcdefghij", sizeof buffer), 10U);
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(K_strlcpy(buffer, "zz", 0), 2U);  // size 0 writes nothing
    EXPECT_STREQ(buffer, "abcdefg");
}

TEST(BoundedStrings, AppendCutsAndTerminates)
{
    char buffer[8] = "abc";
    EXPECT_EQ(K_strlcat(buffer, "de", sizeof buffer), 5U);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(K_strlcat(buffer, "fghij", sizeof buffer), 10U);
    EXPECT_STREQ(buffer, "abcdefg");
    char full[4] = {'a', 'b', 'c', 'd'};  // no NUL within the size
    EXPECT_EQ(K_strlcat(full, "xy", sizeof full), 6U);
    EXPECT_EQ(std::memcmp(full, "abcd", 4), 0);
}

TEST(BoundedStrings, FormatAndAppendFormatStayWithinTheSize)
{
    char buffer[16];
    EXPECT_EQ(K_snprintf(buffer, sizeof buffer, "UnknownValue %d", -1), 15);
    EXPECT_STREQ(buffer, "UnknownValue -1");
    EXPECT_EQ(K_snprintf(buffer, sizeof buffer, "UnknownValue %d", INT_MIN), 24);
    EXPECT_STREQ(buffer, "UnknownValue -2");

    K_snprintf(buffer, sizeof buffer, "%s", "12:00:00");
    EXPECT_EQ(K_cat_snprintf(buffer, sizeof buffer, ".%03ld", 250L), 12);
    EXPECT_STREQ(buffer, "12:00:00.250");
    EXPECT_EQ(K_cat_snprintf(buffer, sizeof buffer, "%s", " UTC and more"), 25);
    EXPECT_STREQ(buffer, "12:00:00.250 UT");
}

TEST(StatusMessages, KnownCodesHaveATextAndOthersTheMarker)
{
    EXPECT_STRNE(getECmsg(0), "invalid error number");
    EXPECT_GT(std::strlen(getECmsg(0)), 0U);
    for (const int code : {-1, INT_MIN, INT_MAX, 100000})
        EXPECT_STREQ(getECmsg(code), "invalid error number") << code;
}

// Every field of two records, for messages.
std::string fields(const struct tm &t)
{
    return std::to_string(t.tm_year) + "-" + std::to_string(t.tm_mon) + "-" +
           std::to_string(t.tm_mday) + " " + std::to_string(t.tm_hour) + ":" +
           std::to_string(t.tm_min) + ":" + std::to_string(t.tm_sec) + " wday " +
           std::to_string(t.tm_wday) + " yday " + std::to_string(t.tm_yday) + " dst " +
           std::to_string(t.tm_isdst);
}

bool same_fields(const struct tm &a, const struct tm &b)
{
    return fields(a) == fields(b);
}

TEST(Calendar, BreakdownAgreesWithGmtimeR)
{
    std::mt19937_64 random(1);
    // Years -9999 to 99999, and now and then the whole range glibc handles.
    std::uniform_int_distribution<time_t> near(-377705116800LL, 3093527980800LL);
    std::uniform_int_distribution<time_t> far(-67768040609740800LL, 67768036191676799LL);
    std::vector<time_t> times = {0,
                                 -1,
                                 1,
                                 86399,
                                 86400,
                                 -86400,
                                 951782400,
                                 951868800,
                                 INT_MAX,
                                 INT_MIN,
                                 253402300799,
                                 253402300800,
                                 -62135596800,
                                 -62135596801,
                                 67768036191676799LL,
                                 -67768040609740800LL};
    for (int i = 0; i < 200000; ++i)
        times.push_back(i % 8 == 0 ? far(random) : near(random));
    for (const time_t t : times) {
        struct tm expected = {};
        struct tm actual = {};
        ASSERT_NE(gmtime_r(&t, &expected), nullptr) << t;
        ASSERT_EQ(K_gmtime(&t, &actual), &actual) << t;
        ASSERT_TRUE(same_fields(expected, actual))
            << t << ": " << fields(expected) << " vs " << fields(actual);
    }
}

TEST(Calendar, BreakdownFailsOutsideTheRecordsYears)
{
    for (const time_t t : {time_t{LLONG_MAX}, time_t{LLONG_MIN}, time_t{67768036191676800LL},
                           time_t{-67768040609740801LL}}) {
        struct tm result = {};
        result.tm_year = 12345;
        errno = 0;
        EXPECT_EQ(K_gmtime(&t, &result), nullptr) << t;
        EXPECT_EQ(errno, EOVERFLOW);
        EXPECT_EQ(result.tm_year, 12345) << "left unchanged";
    }
}

TEST(Calendar, ConversionAgreesWithTimegmAndNormalisesLikeIt)
{
    std::mt19937 random(2);
    // Fields as a timestamp text can carry them, and well beyond.
    std::uniform_int_distribution<int> year(-2900, 8100);
    std::uniform_int_distribution<int> small(-120, 120);
    std::uniform_int_distribution<int> wide(-100000, 100000);
    for (int i = 0; i < 200000; ++i) {
        struct tm input = {};
        input.tm_year = year(random);
        input.tm_mon = i % 3 == 0 ? wide(random) : small(random) / 8;
        input.tm_mday = i % 3 == 1 ? wide(random) : small(random) / 3;
        input.tm_hour = small(random);
        input.tm_min = i % 5 == 0 ? wide(random) : small(random);
        input.tm_sec = i % 7 == 0 ? wide(random) : small(random);
        input.tm_wday = small(random);
        input.tm_yday = wide(random);
        input.tm_isdst = small(random);
        struct tm expected = input;
        struct tm actual = input;
        const time_t want = timegm(&expected);
        const time_t got = K_timegm(&actual);
        ASSERT_EQ(got, want) << fields(input);
        ASSERT_TRUE(same_fields(expected, actual))
            << fields(input) << ": " << fields(expected) << " vs " << fields(actual);
    }
}

TEST(Calendar, ConversionOfSecondMinusOneIsTheLastSecondOf1969)
{
    struct tm fields_in = {};
    fields_in.tm_year = 70;
    fields_in.tm_mday = 1;
    fields_in.tm_sec = -1;
    EXPECT_EQ(K_timegm(&fields_in), -1);
    EXPECT_EQ(fields_in.tm_year, 69);
    EXPECT_EQ(fields_in.tm_mon, 11);
    EXPECT_EQ(fields_in.tm_mday, 31);
    EXPECT_EQ(fields_in.tm_hour, 23);
    EXPECT_EQ(fields_in.tm_min, 59);
    EXPECT_EQ(fields_in.tm_sec, 59);
}

TEST(Calendar, ConversionFailsWhenTheNormalisedYearOverflows)
{
    struct tm input = {};
    input.tm_year = INT_MAX;
    input.tm_mon = 12;
    input.tm_mday = 1;
    struct tm actual = input;
    errno = 0;
    EXPECT_EQ(K_timegm(&actual), -1);
    EXPECT_EQ(errno, EOVERFLOW);
    EXPECT_TRUE(same_fields(actual, input)) << "left unchanged";

    input.tm_year = INT_MAX;
    input.tm_mon = 11;
    input.tm_mday = 31;
    actual = input;
    EXPECT_NE(K_timegm(&actual), -1) << "the last day of the last year fits";
    EXPECT_EQ(actual.tm_year, INT_MAX);
}

}  // namespace
