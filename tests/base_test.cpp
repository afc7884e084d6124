// SPDX-License-Identifier: MIT
// The base-library layer: bounded strings, the UTC calendar (against glibc's
// gmtime_r and timegm as the oracle) and the status messages.
#include "qvbase.h"
#include "widths.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

/* ---- Bounded strings against their definitions ------------------------- */

// strlcpy and strlcat as glibc 2.38 defines them ("Truncating Strings" in
// its manual): strlcpy copies the bytes of source that fit before a NUL
// at size - 1, and the NUL, when size is not 0; strlcat appends so to the
// text of destination, and where destination holds no NUL within size it
// writes nothing; both return the length they tried to make, strlcat
// counting size for a destination without a NUL.
std::size_t defined_strlcpy(char *destination, const char *source, std::size_t size)
{
    std::size_t copied = 0;
    while (size != 0 && copied + 1 < size && source[copied] != '\0') {
        destination[copied] = source[copied];
        ++copied;
    }
    if (size != 0)
        destination[copied] = '\0';
    return std::strlen(source);
}

std::size_t defined_strlcat(char *destination, const char *source, std::size_t size)
{
    const void *const end = std::memchr(destination, '\0', size);
    if (end == nullptr)
        return size + std::strlen(source);
    const auto used = static_cast<std::size_t>(static_cast<const char *>(end) - destination);
    return used + defined_strlcpy(destination + used, source, size - used);
}

// A buffer of 16 bytes for a size of at most 12: its first bytes a text
// of length used (no NUL within size where used is size), the rest marked,
// so that a write past size shows.
struct Buffer {
    char bytes[16];
    Buffer(std::size_t used, std::size_t size)
    {
        std::memset(bytes, '#', sizeof bytes);
        for (std::size_t i = 0; i < used; ++i)
            bytes[i] = static_cast<char>('a' + i);
        if (used < size)
            bytes[used] = '\0';
    }
    bool operator==(const Buffer &other) const
    {
        return std::memcmp(bytes, other.bytes, sizeof bytes) == 0;
    }
};

// What a case is, for messages.
std::string described(std::size_t size, std::size_t used, const std::string &source)
{
    return "size " + std::to_string(size) + ", text " + std::to_string(used) + " bytes" +
           (used == size ? " without a NUL" : "") + ", source \"" + source + "\"";
}

// Every size up to 12, every text before it, sources of every length up
// to 13: the cases where a copy fits, fills the buffer exactly, or is cut.
TEST(BoundedStrings, CopyAndAppendAreStrlcpyAndStrlcatAsGlibcDefinesThem)
{
    const std::string letters = "ABCDEFGHIJKLM";
    for (std::size_t size = 0; size <= 12; ++size) {
        for (std::size_t length = 0; length <= letters.size(); ++length) {
            const std::string source = letters.substr(0, length);
            Buffer copied(0, size);
            Buffer expected_copy(0, size);
            ASSERT_EQ(K_strlcpy(copied.bytes, source.c_str(), size),
                      defined_strlcpy(expected_copy.bytes, source.c_str(), size))
                << described(size, 0, source);
            ASSERT_TRUE(copied == expected_copy) << described(size, 0, source);
            for (std::size_t used = 0; used <= size; ++used) {
                Buffer appended(used, size);
                Buffer expected(used, size);
                ASSERT_EQ(K_strlcat(appended.bytes, source.c_str(), size),
                          defined_strlcat(expected.bytes, source.c_str(), size))
                    << described(size, used, source);
                ASSERT_TRUE(appended == expected) << described(size, used, source);
            }
        }
    }
}

// K_snprintf is snprintf; K_cat_snprintf is strlcat of the text snprintf
// formats: the same bytes, the same result.
TEST(BoundedStrings, FormatIsSnprintfAndAppendFormatIsStrlcatOfTheFormattedText)
{
    for (std::size_t size = 0; size <= 12; ++size) {
        for (const int number : {0, 7, -7, 42, 1234, -56789, 1000000, INT_MAX, INT_MIN}) {
            const std::string source = "n" + std::to_string(number);
            Buffer formatted(0, size);
            Buffer expected_format(0, size);
            const int length = K_snprintf(formatted.bytes, size, "n%d", number);
            ASSERT_EQ(length, std::snprintf(expected_format.bytes, size, "n%d", number))
                << described(size, 0, source);
            ASSERT_TRUE(formatted == expected_format) << described(size, 0, source);
            for (std::size_t used = 0; used <= size; ++used) {
                Buffer appended(used, size);
                Buffer expected(used, size);
                const int result = K_cat_snprintf(appended.bytes, size, "n%d", number);
                ASSERT_EQ(static_cast<std::size_t>(result),
                          defined_strlcat(expected.bytes, source.c_str(), size))
                    << described(size, used, source);
                ASSERT_TRUE(appended == expected) << described(size, used, source);
            }
        }
    }
}

// In the C locale a wide character beyond ASCII cannot be written: the
// result is -1, no partial text is left, and a size of 0 writes nothing.
TEST(BoundedStrings, AnEncodingErrorLeavesNoPartialText)
{
    const wchar_t accent[] = {0xE9, 0};
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(K_snprintf(buffer, 0, "ab%ls", accent), -1);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '#'));
    EXPECT_EQ(K_snprintf(buffer, sizeof buffer, "ab%ls", accent), -1);
    EXPECT_STREQ(buffer, "");

    std::memcpy(buffer, "xyz", 4);
    EXPECT_EQ(K_cat_snprintf(buffer, sizeof buffer, "ab%ls", accent), -1);
    EXPECT_STREQ(buffer, "xyz");
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(K_cat_snprintf(buffer, sizeof buffer, "ab%ls", accent), -1);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '#'));
}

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

// The catalogue's texts, as tests/data/status/messages.tsv lists them
// (code, a tab, the text), and the marker for every other code.
TEST(StatusMessages, TheCatalogueHoldsTheTextsOfItsDataFile)
{
    std::ifstream file(QVBASE_TEST_DATA "/status/messages.tsv");
    ASSERT_TRUE(file) << QVBASE_TEST_DATA "/status/messages.tsv";
    std::map<int, std::string> texts;
    for (std::string line; std::getline(file, line);) {
        const std::string::size_type tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        ASSERT_TRUE(texts.emplace(std::stoi(line.substr(0, tab)), line.substr(tab + 1)).second)
            << line;
    }
    ASSERT_FALSE(texts.empty());
    std::vector<int> codes = {INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX, -1000000, 1000000};
    for (int code = texts.begin()->first - 3; code <= texts.rbegin()->first + 3; ++code)
        codes.push_back(code);
    for (const int code : codes) {
        const auto text = texts.find(code);
        EXPECT_STREQ(getECmsg(code),
                     text != texts.end() ? text->second.c_str() : "invalid error number")
            << code;
    }
}

TEST(StatusMessages, KnownCodesHaveATextAndOthersTheMarker)
{
    EXPECT_STRNE(getECmsg(0), "invalid error number");
    EXPECT_GT(std::strlen(getECmsg(0)), 0U);
    for (const int code : {-1, INT_MIN, INT_MAX, 100000})
        EXPECT_STREQ(getECmsg(code), "invalid error number") << code;
}

// Every field of a record, the zone's among them, for comparisons and
// messages.
std::string fields(const struct tm &t)
{
    return std::to_string(t.tm_year) + "-" + std::to_string(t.tm_mon) + "-" +
           std::to_string(t.tm_mday) + " " + std::to_string(t.tm_hour) + ":" +
           std::to_string(t.tm_min) + ":" + std::to_string(t.tm_sec) + " wday " +
           std::to_string(t.tm_wday) + " yday " + std::to_string(t.tm_yday) + " dst " +
           std::to_string(t.tm_isdst) + " gmtoff " + std::to_string(t.tm_gmtoff) + " zone " +
           (t.tm_zone != nullptr ? t.tm_zone : "(null)");
}

bool same_fields(const struct tm &a, const struct tm &b)
{
    return fields(a) == fields(b);
}

TEST(Calendar, BreakdownAgreesWithGmtimeR)
{
    std::mt19937_64 random(1);
    // Years -9999 to 99999, and now and then the whole range glibc handles;
    // where time_t has 32 bits, its range.
    std::uniform_int_distribution<time_t> near(qvtest::clip_to_time_t(-377705116800LL),
                                               qvtest::clip_to_time_t(3093527980800LL));
    std::uniform_int_distribution<time_t> far(qvtest::clip_to_time_t(-67768040609740800LL),
                                              qvtest::clip_to_time_t(67768036191676799LL));
    const std::int64_t ends[] = {0,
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
    std::vector<time_t> times;
    for (const std::int64_t end : ends) {
        if (qvtest::time_t_holds(end))
            times.push_back(qvtest::narrow<time_t>(end));
    }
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

// The zone's fields name UTC as glibc's gmtime_r does, whatever TZ says.
TEST(Calendar, BreakdownNamesTheZoneAsGmtimeR)
{
    for (const char *zone : {"UTC0", "right/UTC", "America/New_York"}) {
        SCOPED_TRACE(zone);
        ASSERT_EQ(setenv("TZ", zone, 1), 0);
        tzset();
        const time_t t = 1370088000;
        struct tm expected = {};
        struct tm actual = {};
        ASSERT_NE(gmtime_r(&t, &expected), nullptr);
        ASSERT_EQ(K_gmtime(&t, &actual), &actual);
        EXPECT_EQ(actual.tm_gmtoff, expected.tm_gmtoff);
        EXPECT_STREQ(actual.tm_zone, expected.tm_zone);
        EXPECT_STREQ(actual.tm_zone, "GMT");
        EXPECT_EQ(actual.tm_gmtoff, 0);
        EXPECT_EQ(actual.tm_hour, 12) << "no leap seconds";
    }
    ASSERT_EQ(unsetenv("TZ"), 0);
    tzset();
}

TEST(Calendar, BreakdownFailsOutsideTheRecordsYears)
{
    // Where time_t has 32 bits, every time_t is of a year that fits, and
    // there is nothing to refuse.
    for (const std::int64_t seconds :
         {std::int64_t{LLONG_MAX}, std::int64_t{LLONG_MIN}, std::int64_t{67768036191676800LL},
          std::int64_t{-67768040609740801LL}}) {
        if (!qvtest::time_t_holds(seconds))
            continue;
        const auto t = qvtest::narrow<time_t>(seconds);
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
    if (qvtest::time_t_holds(67768036191676799LL)) {
        EXPECT_NE(K_timegm(&actual), -1) << "the last day of the last year fits";
        EXPECT_EQ(actual.tm_year, INT_MAX);
    } else {
        // Where time_t has 32 bits, it holds no time of that year.
        errno = 0;
        EXPECT_EQ(K_timegm(&actual), -1) << "beyond this build's time_t";
        EXPECT_EQ(errno, EOVERFLOW);
        EXPECT_TRUE(same_fields(actual, input)) << "left unchanged";
    }
}

}  // namespace
