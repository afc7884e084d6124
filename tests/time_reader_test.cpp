// SPDX-License-Identifier: MIT
// The timestamp readers, json_timeval_value and json_time_t_value: tables of
// texts and their times, then against the model of time_model.h (sscanf,
// strcmp and timegm) on every short run of the characters sscanf treats
// apart in each field, every short fraction and suffix, every sum of fields
// that comes to the second -1, mutated texts of every kind, and usual texts,
// edited and random bytes about the usual text's own path.
#include "qvjson.h"
#include "qvtimestamp.hpp"
#include "support.h"
#include "time_model.h"
#include "timestamp_texts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using qvjson::json_ptr;
using qvtest::model_read;
using qvtest::ModelReading;
using qvtest::string_value;

/* ---- Tables ------------------------------------------------------------ */

// The seconds of a case are those of the text on every machine; where they
// do not fit in this build's time_t (a year past 2038 or before 1902 where
// it has 32 bits), the readers refuse the text instead.
struct ReadCase {
    const char *text;
    bool ok;
    std::int64_t seconds;
    long microseconds;
};

constexpr ReadCase reads(const char *text, std::int64_t seconds, long microseconds = 0)
{
    return {text, true, seconds, microseconds};
}

constexpr ReadCase fails(const char *text)
{
    return {text, false, 0, 0};
}

constexpr time_t noon = 1370088000;  // 2013-06-01 12:00:00 UTC

// Each case's text reads as its time, or fails and leaves {0, 0}, through
// both readers; a time that this build's time_t cannot hold fails too.
void expect_reads(const ReadCase *begin, const ReadCase *end)
{
    for (const ReadCase *c = begin; c != end; ++c) {
        const bool ok = c->ok && qvtest::time_t_holds(c->seconds);
        const char *const note = ok || !c->ok ? "" : " (beyond this build's time_t)";
        const json_ptr json = string_value(c->text);
        struct timeval tv = {12345, 678};  // to show that every path writes it
        const struct timeval *result = json_timeval_value(json.get(), &tv);
        if (ok) {
            EXPECT_EQ(result, &tv) << '"' << c->text << '"';
        } else {
            EXPECT_EQ(result, nullptr) << '"' << c->text << '"' << note;
        }
        EXPECT_EQ(std::int64_t{tv.tv_sec}, ok ? c->seconds : 0) << '"' << c->text << '"' << note;
        EXPECT_EQ(tv.tv_usec, ok ? c->microseconds : 0) << '"' << c->text << '"' << note;
        EXPECT_EQ(std::int64_t{json_time_t_value(json.get())}, ok ? c->seconds : -1)
            << '"' << c->text << '"' << note;
    }
}

TEST(TimevalReader, TextsAsWrittenReadBack)
{
    const ReadCase cases[] = {
        reads("2013-06-01 12:00:00 UTC", noon),
        reads("2013-06-01 12:00:00.250 UTC", noon, 250000),
        reads("1970-01-01 00:00:00 UTC", 0),
        reads("2001-09-09 01:46:40 UTC", 1000000000),
        reads("1969-12-31 23:59:59 UTC", -1),
        reads("1969-12-31 23:59:59.999999 UTC", -1, 999999),
        reads("1969-12-31 23:59:58 UTC", -2),
        reads("0000-01-01 00:00:00 UTC", -62167219200),
        reads("0999-01-01 00:00:00 UTC", -30641760000),
        reads("-001-12-31 23:59:59 UTC", -62167219201),
        reads("-999-01-01 00:00:00 UTC", -93692592000),
        reads("9999-12-31 23:59:59 UTC", 253402300799),
        // The year takes at most four characters.
        fails("10000-01-01 00:00:00 UTC"),
        fails("-1000-01-01 00:00:00 UTC"),
    };
    expect_reads(std::begin(cases), std::end(cases));
}

TEST(TimevalReader, FieldWidthsAreMaximaAndWhiteSpaceMayPrecedeEachNumber)
{
    const ReadCase cases[] = {
        reads("2013-6-1 12:0:0 UTC", noon),
        reads("999-1-1 0:0:0 UTC", -30641760000),
        reads("   2013-06-01 12:00:00 UTC", noon),
        reads("\t\n\v\f\r2013-06-01 12:00:00 UTC", noon),
        reads("2013-06-01\t12:00:00 UTC", noon),
        reads("2013-06-01 \t \n 12:00:00 UTC", noon),
        reads("2013-06-0112:00:00 UTC", noon),
        reads("2013- 06- 01 12: 00: 00 UTC", noon),
        reads("2013-\t6-\t1 12:\t0:\t0 UTC", noon),
        // A sign counts within the width.
        reads("2013-+6-+1 12:+0:+0 UTC", noon),
        reads("2013-06-01 +1:00:00 UTC", noon - 11L * 3600),
        reads("+213-06-01 00:00:00 UTC", -55432512000),
        fails("+2013-06-01 12:00:00 UTC"),
        fails("2013-+06-01 12:00:00 UTC"),
        fails("2013-06-01 12:00:+00 UTC"),
        fails("2013-06-01 12:00:+ UTC"),
        fails("2013-06-01 12:00:- 1 UTC"),
        // The dashes and colons are matched exactly, with nothing before them.
        fails("2013 -06-01 12:00:00 UTC"),
        fails("2013-06 -01 12:00:00 UTC"),
        fails("2013-06-01 12 :00:00 UTC"),
        fails("2013/06/01 12:00:00 UTC"),
        fails("2013-06-01T12:00:00 UTC"),
        fails("2013-006-01 12:00:00 UTC"),
        fails("2013-06-01 12:00:000 UTC"),
        fails("2013-06-01 12:00 UTC"),
        fails("2013-06-01"),
        fails(""),
        fails(" "),
        fails("UTC"),
    };
    expect_reads(std::begin(cases), std::end(cases));
}

TEST(TimevalReader, SuffixIsExactlyOneSpaceAndUtcAtTheEnd)
{
    const ReadCase cases[] = {
        fails("2013-06-01 12:00:00"),        fails("2013-06-01 12:00:00 UTC "),
        fails("2013-06-01 12:00:00 UTC\n"),  fails("2013-06-01 12:00:00 GMT"),
        fails("2013-06-01 12:00:00 utc"),    fails("2013-06-01 12:00:00UTC"),
        fails("2013-06-01 12:00:00  UTC"),   fails("2013-06-01 12:00:00\tUTC"),
        fails("2013-06-01 12:00:00 UTCX"),   fails("2013-06-01 12:00:00 UT"),
        fails("2013-06-01 12:00:00.5"),      fails("2013-06-01 12:00:00.5UTC"),
        fails("2013-06-01 12:00:00.5 UTC "),
    };
    expect_reads(std::begin(cases), std::end(cases));
}

TEST(TimevalReader, FractionOfUpToTwelvePositions)
{
    const ReadCase cases[] = {
        reads("2013-06-01 12:00:00.5 UTC", noon, 500000),
        reads("2013-06-01 12:00:00.25 UTC", noon, 250000),
        reads("2013-06-01 12:00:00.000 UTC", noon, 0),
        reads("2013-06-01 12:00:00.000005 UTC", noon, 5),
        reads("2013-06-01 12:00:00.1234567 UTC", noon, 123456),
        reads("2013-06-01 12:00:00.9999999 UTC", noon, 999999),
        reads("2013-06-01 12:00:00.000000999999 UTC", noon, 0),
        reads("2013-06-01 12:00:00.999999999999 UTC", noon, 999999),
        reads("2013-06-01 12:00:00.0000009 UTC", noon, 0),
        // The white space and sign that the scan takes are positions too.
        reads("2013-06-01 12:00:00. 5 UTC", noon, 50000),
        reads("2013-06-01 12:00:00.+5 UTC", noon, 50000),
        reads("2013-06-01 12:00:00.\t5 UTC", noon, 50000),
        reads("2013-06-01 12:00:00.\n\v\f\r5 UTC", noon, 50),
        reads("2013-06-01 12:00:00. +5 UTC", noon, 5000),
        reads("2013-06-01 12:00:00.\t\t\t\t\t5 UTC", noon, 5),
        reads("2013-06-01 12:00:00.\t\t\t\t\t\t5 UTC", noon, 0),
        reads("2013-06-01 12:00:00.    123456 UTC", noon, 12),
        reads("2013-06-01 12:00:00.-0 UTC", noon, 0),
        reads("2013-06-01 12:00:00.-00000 UTC", noon, 0),
        reads("2013-06-01 12:00:00.+999999 UTC", noon, 99999),
        // A negative fraction, or none after the point, is not taken, and
        // the point is left before the suffix.
        fails("2013-06-01 12:00:00.-5 UTC"),
        fails("2013-06-01 12:00:00.-000001 UTC"),
        fails("2013-06-01 12:00:00. UTC"),
        fails("2013-06-01 12:00:00.UTC"),
        fails("2013-06-01 12:00:00.+ UTC"),
        fails("2013-06-01 12:00:00.+-5 UTC"),
        fails("2013-06-01 12:00:00.+ 5 UTC"),
        fails("2013-06-01 12:00:00..5 UTC"),
        fails("2013-06-01 12:00:00.5.5 UTC"),
        fails("2013-06-01 12:00:00 .5 UTC"),
        fails("2013-06-01 12:00:00,5 UTC"),
        fails("2013-06-01 12:00:00.0x5 UTC"),
    };
    expect_reads(std::begin(cases), std::end(cases));
}

TEST(TimevalReader, FractionOfAnyLengthIsCutExactlyToMicroseconds)
{
    const ReadCase cases[] = {
        reads("2013-06-01 12:00:00.1234567890123 UTC", noon, 123456),
        reads("2013-06-01 12:00:00.9999999999999 UTC", noon, 999999),
        reads("2013-06-01 12:00:00.0000000000001 UTC", noon, 0),
        reads("2013-06-01 12:00:00.99999999999999999 UTC", noon, 999999),
        reads("2013-06-01 12:00:00.999999999999999999 UTC", noon, 999999),
        reads("2013-06-01 12:00:00.9999999999999999999 UTC", noon, 999999),
        reads("2013-06-01 12:00:00.9999999999999999999999999 UTC", noon, 999999),
        reads("2013-06-01 12:00:00.1234567890123456789012345678901234567890 UTC", noon, 123456),
        reads("2013-06-01 12:00:00.0000050000000000000000000000000000000000 UTC", noon, 5),
        reads("2013-06-01 12:00:00.0000000000000000000000000000000000000001 UTC", noon, 0),
        reads("2013-06-01 12:00:00.00000000000000000000 UTC", noon, 0),
        reads("2013-06-01 12:00:00. 99999999999999999999 UTC", noon, 99999),
        reads("2013-06-01 12:00:00.+99999999999999999999 UTC", noon, 99999),
        reads("2013-06-01 12:00:00.                    5 UTC", noon, 0),
        reads("2013-06-01 12:00:00.-0000000000000000000000000 UTC", noon, 0),
        fails("2013-06-01 12:00:00.-0000000000000000000000001 UTC"),
        fails("2013-06-01 12:00:00.-99999999999999999999 UTC"),
    };
    expect_reads(std::begin(cases), std::end(cases));
}

TEST(TimevalReader, TimesAtTheEndsOfA32BitTimeT)
{
    // Read everywhere; beyond the range of a 32-bit time_t refused, never
    // wrapped, where this build's time_t has 32 bits.
    const ReadCase cases[] = {
        reads("2038-01-19 03:14:07 UTC", 2147483647),
        reads("2038-01-19 03:14:07.999999 UTC", 2147483647, 999999),
        reads("2038-01-19 03:14:08 UTC", 2147483648),
        reads("2038-01-19 03:13:67 UTC", 2147483647),
        reads("2038-01-19 03:13:68 UTC", 2147483648),
        reads("2100-01-01 00:00:00 UTC", 4102444800),
        reads("2106-02-07 06:28:16 UTC", 4294967296),
        reads("1901-12-13 20:45:52 UTC", -2147483648),
        reads("1901-12-13 20:45:51 UTC", -2147483649),
        reads("1901-12-13 20:45:51.5 UTC", -2147483649, 500000),
        reads("1901-12-13 20:46:-9 UTC", -2147483649),
    };
    expect_reads(std::begin(cases), std::end(cases));
}

TEST(TimevalReader, FieldsOutOfRangeCarryOverAsInTimegm)
{
    const ReadCase cases[] = {
        // The fields after the carry are 1969-12-31 23:59:59.
        reads("1970-01-01 00:00:-1 UTC", -1),
        reads("1970-01-00 23:59:59 UTC", -1),
        reads("1970-01-01 00:00:-1.5 UTC", -1, 500000),
        reads("1970-01-01 00:00:60 UTC", 60),
        reads("1970-01-01 00:00:99 UTC", 99),
        reads("1970-01-01 24:00:00 UTC", 86400),
        reads("1970-01-01 -1:00:00 UTC", -3600),
        reads("2013-02-29 00:00:00 UTC", 1362096000),
        reads("2013-13-01 00:00:00 UTC", 1388534400),
        reads("2013-06-31 12:00:00 UTC", noon + 30L * 86400),
        reads("2013-06-00 12:00:00 UTC", noon - 86400),
        reads("2014-00-01 00:00:00 UTC", 1388534400 - 31 * 86400),
        reads("2013-99-99 99:99:99 UTC", 1623386439),
    };
    expect_reads(std::begin(cases), std::end(cases));
}

TEST(TimevalReader, ValuesThatAreNotStringsGiveNothing)
{
    const json_ptr values[] = {json_ptr(json_integer(1370088000)),
                               json_ptr(json_real(0.5)),
                               json_ptr(json_null()),
                               json_ptr(json_true()),
                               json_ptr(json_object()),
                               json_ptr(json_array())};
    for (const json_ptr &value : values) {
        struct timeval tv = {12345, 678};
        EXPECT_EQ(json_timeval_value(value.get(), &tv), nullptr);
        EXPECT_EQ(tv.tv_sec, 0);
        EXPECT_EQ(tv.tv_usec, 0);
        EXPECT_EQ(json_time_t_value(value.get()), -1);
    }
    struct timeval tv = {12345, 678};
    EXPECT_EQ(json_timeval_value(nullptr, &tv), nullptr);
    EXPECT_EQ(tv.tv_sec, 0);
    EXPECT_EQ(tv.tv_usec, 0);
    EXPECT_EQ(json_time_t_value(nullptr), -1);
}

TEST(TimevalReader, NullTimevalGivesNothing)
{
    const json_ptr json = string_value("2013-06-01 12:00:00 UTC");
    EXPECT_EQ(json_timeval_value(json.get(), nullptr), nullptr);
    EXPECT_EQ(json_timeval_value(nullptr, nullptr), nullptr);
}

/* ---- Against sscanf, strcmp and timegm --------------------------------- */

// The reading of text agrees with the model's, which it leaves in *reading.
void expect_read_as_model(const std::string &text, ModelReading *reading = nullptr)
{
    const ModelReading model = model_read(text.c_str());
    if (reading != nullptr)
        *reading = model;
    const json_ptr json = string_value(text);
    struct timeval tv = {12345, 678};
    const bool ok = json_timeval_value(json.get(), &tv) != nullptr;
    ASSERT_EQ(ok, model.ok) << '"' << text << '"';
    ASSERT_EQ(tv.tv_sec, model.ok ? model.seconds : 0) << '"' << text << '"';
    ASSERT_EQ(tv.tv_usec, model.ok ? model.microseconds : 0) << '"' << text << '"';
    ASSERT_EQ(json_time_t_value(json.get()), model.ok ? model.seconds : -1) << '"' << text << '"';
}

// Every string of up to max_length characters of the alphabet.
std::vector<std::string> every_string(const std::string &alphabet, std::size_t max_length)
{
    std::vector<std::string> strings = {""};
    for (std::size_t begin = 0, length = 1; length <= max_length; ++length) {
        const std::size_t end = strings.size();
        for (std::size_t i = begin; i < end; ++i) {
            for (const char c : alphabet)
                strings.push_back(strings[i] + c);
        }
        begin = end;
    }
    return strings;
}

TEST(TimevalReaderAgainstSscanf, EveryShortRunOfDigitsSignsAndBlanksInEachField)
{
    // The text in pieces, each field with the separator before it; one
    // piece at a time is replaced by every short string of characters that
    // sscanf treats apart: digits, signs, blanks, the separators, a letter.
    const std::vector<std::string> pieces = {"2013", "-06", "-01", " 12", ":00", ":00", " UTC"};
    const std::vector<std::string> runs = every_string("09+- \t:x", 4);
    const std::vector<std::string> years = every_string("019+- ", 6);
    std::size_t texts = 0;
    for (std::size_t piece = 0; piece < pieces.size() - 1; ++piece) {
        for (const std::string &run : piece == 0 ? years : runs) {
            std::string text;
            for (std::size_t i = 0; i < pieces.size(); ++i)
                text += i == piece ? run : pieces[i];
            ASSERT_NO_FATAL_FAILURE(expect_read_as_model(text));
            ++texts;
        }
    }
    RecordProperty("texts", static_cast<int>(texts));
}

TEST(TimevalReaderAgainstSscanf, EveryShortFractionAndSuffix)
{
    // What follows the seconds: every short string of the characters of a
    // fraction and of the suffix, alone and before " UTC".
    const std::string stamp = "2013-06-01 12:00:00";
    std::vector<std::string> texts;
    for (const std::string &run : every_string(".05+- \tU", 5)) {
        texts.push_back(stamp + run);
        texts.push_back(stamp + run + " UTC");
    }
    const std::string half = stamp + ".5";
    for (const std::string &tail : every_string(" UTCx", 5))
        texts.push_back(half + tail);
    // White space past the sixth position: the digits after it are below a
    // microsecond.
    for (std::size_t blanks = 0; blanks <= 12; ++blanks) {
        for (const char *digits : {"5", "05", "123456789", "-0", "+5", "-5"}) {
            texts.push_back(stamp + "." + std::string(blanks, ' ') + digits + " UTC");
            texts.push_back(stamp + "." + std::string(blanks, '\t') + digits + " UTC");
        }
    }
    for (const std::string &text : texts)
        ASSERT_NO_FATAL_FAILURE(expect_read_as_model(text));
    RecordProperty("texts", static_cast<int>(texts.size()));
}

// Of the date year-month-day, whose midnight is that many seconds from the
// epoch, every hour and minute from -9 to 99 with the second that brings the
// sum to -1, where that second fits its width too; counted in found.
void expect_minus_one_on(int year, int month, int day, long long midnight, std::size_t &found)
{
    for (int hour = -9; hour <= 99; ++hour) {
        for (int minute = -9; minute <= 99; ++minute) {
            const long long second = -1 - midnight - hour * 3600LL - minute * 60LL;
            if (second < -9 || second > 99)
                continue;
            char text[64];
            static_cast<void>(std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%lld UTC", year,
                                            month, day, hour, minute, second));
            const json_ptr json = string_value(text);
            struct timeval tv = {};
            ASSERT_EQ(json_timeval_value(json.get(), &tv), &tv) << text;
            ASSERT_EQ(tv.tv_sec, -1) << text;
            ASSERT_NO_FATAL_FAILURE(expect_read_as_model(text));
            ++found;
        }
    }
}

TEST(TimevalReaderAgainstTimegm, EverySumOfFieldsThatComesToMinusOneIsAccepted)
{
    // For each date that fields of two characters can carry to within a few
    // days of the epoch (a month of 99 is eight years on, one of -9 a year
    // back), every time of it that comes to -1.
    std::size_t found = 0;
    for (int year = 1961; year <= 1971; ++year) {
        for (int month = -9; month <= 99; ++month) {
            for (int day = -9; day <= 99; ++day) {
                struct tm date = {};
                date.tm_year = year - 1900;
                date.tm_mon = month - 1;
                date.tm_mday = day;
                const long long midnight = timegm(&date);
                if (midnight < -400000 || midnight > 400000)
                    continue;
                ASSERT_NO_FATAL_FAILURE(expect_minus_one_on(year, month, day, midnight, found));
            }
        }
    }
    EXPECT_GT(found, 0U);
    RecordProperty("texts", static_cast<int>(found));
}

TEST(TimevalReaderAgainstTimegm, TheFieldsAtTheEndsOfTheirWidthsNeverFail)
{
    // Every combination of the least and the greatest value each field can
    // hold in its width: timegm takes them all where time_t has 64 bits;
    // where it has 32, each is a year beyond it, and refused.
    const int least[] = {-999, -9, -9, -9, -9, -9};
    const int greatest[] = {9999, 99, 99, 99, 99, 99};
    for (unsigned pick = 0; pick < 64; ++pick) {
        int fields[6];
        for (unsigned i = 0; i < 6; ++i)
            fields[i] = (pick >> i & 1U) != 0 ? greatest[i] : least[i];
        char text[64];
        static_cast<void>(std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d UTC", fields[0],
                                        fields[1], fields[2], fields[3], fields[4], fields[5]));
        const ModelReading model = model_read(text);
        ASSERT_EQ(model.ok, qvtest::time_t_holds(std::int64_t{fields[0] - 1970} * 366 * 86400))
            << text;
        ASSERT_NO_FATAL_FAILURE(expect_read_as_model(text));
    }
}

// Texts that are the second -1, or just beside it, or of a year beyond four
// characters, and 23000 texts of the generator a seed.
class MutatedTexts : public testing::TestWithParam<std::uint32_t> {};

TEST_P(MutatedTexts, ReadAsSscanfStrcmpAndTimegmSay)
{
    std::vector<std::string> texts = {
        "1969-12-31 23:59:59 UTC",    "1970-01-01 00:00:-1 UTC",    "1970-01-00 23:59:59 UTC",
        "1969-12-31 23:59:59.5 UTC",  "1969-12-32 -1:59:59 UTC",    "1970-1-1 0:0:-1 UTC",
        "1969-12-31 23:59:58 UTC",    "1969-12-31 23:59:60 UTC",    "10000-01-01 00:00:00 UTC",
        "2013-06-01 12:00:00.-0 UTC", "2013-06-01 12:00:00.-5 UTC", "2013-06-01 12:00:00. 5 UTC",
    };
    qvtest::RandomChoices choices(GetParam());
    for (int i = 0; i < 23000; ++i)
        texts.push_back(qvtest::timestamp_text(choices));

    int accepted = 0;
    int with_fraction = 0;
    int minus_one = 0;
    int beyond_literal = 0;
    for (const std::string &text : texts) {
        ModelReading model;
        ASSERT_NO_FATAL_FAILURE(expect_read_as_model(text, &model));
        accepted += model.ok ? 1 : 0;
        with_fraction += model.ok && model.microseconds != 0 ? 1 : 0;
        minus_one += model.ok && model.seconds == -1 ? 1 : 0;
        beyond_literal += model.literal ? 0 : 1;
    }
    RecordProperty("texts", static_cast<int>(texts.size()));
    RecordProperty("accepted", accepted);
    RecordProperty("accepted_with_microseconds", with_fraction);
    RecordProperty("accepted_as_minus_one", minus_one);
    RecordProperty("beyond_literal_arithmetic", beyond_literal);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MutatedTexts, testing::Range(1U, 9U));

/* ---- The usual text's own path ----------------------------------------- */

// The usual text, "YYYY-MM-DD hh:mm:ss", a fraction and " UTC", is read
// eight bytes at a time, anything else by the general reader: both must
// read as sscanf, strcmp and timegm do, also every text one edit away from
// the usual one, where the fast path must decline.

// value as count digits, zero-padded.
std::string digits_of(std::uint32_t value, int count)
{
    std::string text(static_cast<std::size_t>(count), '0');
    for (int i = count - 1; i >= 0; --i, value /= 10)
        text[static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    return text;
}

// Year 0000 to 9999, every other field 00 to 99 (months out of 1-12
// included), no fraction or a point and 0 to 12 digits.
std::string usual_text(qvtest::Choices &choose)
{
    std::string text = digits_of(choose.below(10000), 4) + '-' + digits_of(choose.below(100), 2) +
                       '-' + digits_of(choose.below(100), 2) + ' ' +
                       digits_of(choose.below(100), 2) + ':' + digits_of(choose.below(100), 2) +
                       ':' + digits_of(choose.below(100), 2);
    const std::uint32_t fraction = choose.below(14);  // 13: no point
    if (fraction < 13) {
        text += '.';
        for (std::uint32_t i = 0; i < fraction; ++i)
            text += static_cast<char>('0' + choose.below(10));
    }
    return text + " UTC";
}

// A byte: mostly one that the usual text holds or is near to, else any,
// NUL and those that are no UTF-8 included.
char some_byte(qvtest::Choices &choose)
{
    static constexpr char near[] = "0123456789/:;-. \tUTCutc";
    return choose.below(2) == 0 ? near[choose.below(sizeof near - 1)]
                                : static_cast<char>(choose.below(256));
}

// One to three bytes of text replaced, inserted or removed, or its end cut.
std::string edited(qvtest::Choices &choose, std::string text)
{
    for (std::uint32_t edits = choose.below(3) + 1; edits > 0; --edits) {
        const std::size_t at = choose.below(qvtest::narrow<std::uint32_t>(text.size()) + 1);
        switch (choose.below(4)) {
        case 0: text.insert(at, 1, some_byte(choose)); break;
        case 1: text.erase(at, 1); break;
        case 2: text.resize(at); break;
        default:
            if (at < text.size())
                text[at] = some_byte(choose);
        }
    }
    return text;
}

// Bytes of any value, up to forty of them.
std::string random_bytes(qvtest::Choices &choose)
{
    std::string text(choose.below(41), '\0');
    for (char &c : text)
        c = some_byte(choose);
    return text;
}

// The reading of text, as a JSON string of all its bytes, unchecked: it may
// hold a NUL, where the text ends for the reader and for the model alike,
// and bytes that are no UTF-8.
void expect_bytes_read_as_model(const std::string &text)
{
    const json_ptr json(json_stringn_nocheck(text.data(), text.size()));
    const ModelReading model = model_read(json_string_value(json.get()));
    struct timeval tv = {12345, 678};
    const bool ok = json_timeval_value(json.get(), &tv) != nullptr;
    const auto shown = [&text] { return testing::PrintToString(text); };
    ASSERT_EQ(ok, model.ok) << shown();
    ASSERT_EQ(tv.tv_sec, model.ok ? model.seconds : 0) << shown();
    ASSERT_EQ(tv.tv_usec, model.ok ? model.microseconds : 0) << shown();
    ASSERT_EQ(json_time_t_value(json.get()), model.ok ? model.seconds : -1) << shown();
}

// The usual text's own path takes the text of these bytes (up to a NUL)
// exactly when it should, and then reads it as the model does: a text of its
// shape with a month 01-12 and up to eight fraction digits, and no other.
// Given all the bytes, as the readers give it those of the JSON string, it
// declines them where a NUL cuts the text short, and leaves the reading.
void expect_usual_path_takes(const std::string &bytes)
{
    const std::string text = bytes.substr(0, bytes.find('\0'));
    if (text.size() != bytes.size()) {
        qvtimestamp::Reading cut = {12345, 678};
        ASSERT_FALSE(qvtimestamp::read_usual(bytes.data(), bytes.size(), &cut))
            << testing::PrintToString(bytes);
        ASSERT_EQ(cut.seconds, 12345);
        ASSERT_EQ(cut.microseconds, 678);
    }
    // The shape of a text of this length, '0' for a digit.
    std::string shape = "0000-00-00 00:00:00";
    if (text.size() > 23)
        shape += '.' + std::string(text.size() - 24, '0');
    shape += " UTC";
    bool shaped = text.size() >= 23;
    for (std::size_t i = 0; shaped && i < text.size(); ++i)
        shaped = shape[i] == '0' ? text[i] >= '0' && text[i] <= '9' : text[i] == shape[i];
    const int month = shaped ? std::stoi(text.substr(5, 2)) : 0;
    const bool takes =
        shaped && month >= 1 && month <= 12 && text.size() != 24 && text.size() <= 32;
    qvtimestamp::Reading reading = {12345, 678};
    ASSERT_EQ(qvtimestamp::read_usual(text.c_str(), text.size(), &reading), takes)
        << testing::PrintToString(text);
    if (!takes) {
        ASSERT_EQ(reading.seconds, 12345);
        ASSERT_EQ(reading.microseconds, 678);
        return;
    }
    // Where time_t has 32 bits, timegm holds only the years 1901 to 2038;
    // beyond them the model says nothing of the reading's seconds.
    const ModelReading model = model_read(text.c_str());
    ASSERT_EQ(model.ok, qvtest::time_t_holds(reading.seconds)) << text;
    if (!model.ok)
        return;
    ASSERT_EQ(reading.seconds, model.seconds) << text;
    ASSERT_EQ(reading.microseconds, model.microseconds) << text;
}

class UsualTexts : public testing::TestWithParam<std::uint32_t> {};

TEST_P(UsualTexts, UsualEditedAndRandomTextsReadAsTheModelSays)
{
    qvtest::RandomChoices choices(GetParam());
    for (int i = 0; i < 60000; ++i) {
        const std::string usual = usual_text(choices);
        for (const std::string &text : {usual, edited(choices, usual), random_bytes(choices)}) {
            ASSERT_NO_FATAL_FAILURE(expect_bytes_read_as_model(text));
            ASSERT_NO_FATAL_FAILURE(expect_usual_path_takes(text));
        }
    }
}

TEST(UsualTexts, WordsHoldTheFirstByteLowestOnEitherByteOrder)
{
    EXPECT_EQ(qvtimestamp::load_word("\x01\x02\x03\x04\x05\x06\x07\x08"),
              std::uint64_t{0x0807060504030201});
}

INSTANTIATE_TEST_SUITE_P(Seeds, UsualTexts, testing::Range(1U, 5U));

TEST(UsualTexts, EveryByteAtEveryPlaceOfTheUsualText)
{
    // Each byte of two usual texts, with and without a fraction, replaced by
    // each of the 256 values in turn: only digits where digits stand read.
    for (const std::string usual :
         {"2013-06-01 12:00:00 UTC", "1999-12-31 23:59:59.12345678 UTC"}) {
        for (std::size_t at = 0; at < usual.size(); ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                std::string text = usual;
                text[at] = static_cast<char>(byte);
                ASSERT_NO_FATAL_FAILURE(expect_bytes_read_as_model(text));
                ASSERT_NO_FATAL_FAILURE(expect_usual_path_takes(text));
            }
        }
    }
}

TEST(UsualTexts, ReadAsTheirFieldsSay)
{
    const ReadCase cases[] = {
        reads("0000-01-01 00:00:00 UTC", -62167219200),
        reads("0000-03-01 00:00:00 UTC", -62167219200 + 60L * 86400),
        reads("2000-02-29 00:00:00 UTC", 951782400),
        reads("2000-03-01 00:00:00 UTC", 951868800),
        reads("9999-12-31 23:59:59.99999999 UTC", 253402300799, 999999),
        reads("1969-12-31 23:59:59.9 UTC", -1, 900000),
        reads("2013-06-01 12:00:00.00000001 UTC", noon, 0),
        reads("2013-06-01 12:00:00.12345678 UTC", noon, 123456),
        reads("2013-06-01 12:00:00.123456789 UTC", noon, 123456),
        reads("2013-06-00 00:00:00 UTC", noon - 86400 - 12L * 3600),
        reads("2013-06-01 99:99:99 UTC", noon - 12L * 3600 + 99L * 3600 + 99L * 60 + 99),
        // Months out of 1-12 are carried by the general reader.
        reads("2013-00-01 00:00:00 UTC", 1354320000),
        reads("2013-13-01 00:00:00 UTC", 1388534400),
        fails("2013-06-01 12:00:00. UTC"),
        fails("2013-06-01 12:00:00.1234567x UTC"),
        fails("2013-06-01 12:00:00x1 UTC"),
        fails("2013-06-01 12:00:00:1 UTC"),
    };
    expect_reads(std::begin(cases), std::end(cases));
}

}  // namespace
