// The time converters: tables of written and read timestamp texts.
#include "qvjson.h"
#include "support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using qvtest::Json;
using qvtest::string_value;
using qvtest::take_text;

/* ---- Writer ------------------------------------------------------------ */

struct WriteCase {
    // Counted from 1970-01-01 00:00:00 UTC, negative for earlier times. The tables go up to
    // LLONG_MAX, so they need a 64-bit time_t.
    time_t seconds;
    // Counts forward from seconds even before 1970: {-1, 999999} is 23:59:59.999999 on 1969-12-31,
    // not a moment before it.
    long microseconds;
    // The number of fraction digits asked for. Zero drops the point as well, and values above six
    // give the same text as six.
    std::size_t precision;
    const char *text;  // nullptr: no value
};

// Returns the text as an optional, so that a time the writer turns down (nullopt) can be compared
// in the same way as one it writes.
std::optional<std::string> written(time_t seconds, long microseconds, std::size_t precision)
{
    const struct timeval tv = {seconds, microseconds};
    return take_text(json_timeval(&tv, precision));
}

// Checks the half-open range from begin to end. The expectations are non-fatal, so one wrong row
// doesn't hide the rows after it. The rows have no names, so each message carries the row's input.
void expect_writes(const WriteCase *begin, const WriteCase *end)
{
    for (const WriteCase *c = begin; c != end; ++c) {
        const std::optional<std::string> text = written(c->seconds, c->microseconds, c->precision);
        const std::string where = "{" + std::to_string(c->seconds) + ", " +
                                  std::to_string(c->microseconds) + "} at " +
                                  std::to_string(c->precision);
        // The null case has to be split off first, because a std::string must not be built from a
        // null pointer.
        if (c->text == nullptr)
            EXPECT_EQ(text, std::nullopt) << where;
        else
            EXPECT_EQ(text, std::optional<std::string>(c->text)) << where;
    }
}

TEST(TimevalWriter, PrecisionGivesTheNumberOfFractionDigitsUpToSix)
{
    // Precision 1 turns 250000 into .2, the first digit of the six. The last two rows catch a
    // precision narrowed to 32 bits before it is limited to six: 1 << 32 would become 0 and lose
    // the fraction, and SIZE_MAX would become -1 in a signed type. The shift itself needs a 64-bit
    // size_t.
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
        {1370088000, 123456, std::size_t{1} << 32, "2013-06-01 12:00:00.123456 UTC"},
    };
    expect_writes(std::begin(cases), std::end(cases));
}

TEST(TimevalWriter, FractionIsCutFromTheZeroPaddedCountNeverRounded)
{
    // The count is padded to six digits before it is cut: 5 becomes 000005, whose first three
    // digits are 000, and 40000 becomes 040000, which gives .04. Without the padding they would
    // come out as .5 and .40. Rounding 999999 to five digits would carry into the next second, so
    // the rows expect .99999 instead.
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
    // The valid range is 0 to 999999, and -1 and 1000000 lie just outside its ends. The rows at
    // precision 0 matter because the count is checked even when no fraction is written.
    const WriteCase cases[] = {
        {1370088000, -1, 0, nullptr},      {1370088000, -1, 3, nullptr},
        {1370088000, 1000000, 0, nullptr}, {1370088000, 1000000, 6, nullptr},
        {0, LONG_MIN, 1, nullptr},         {0, LONG_MAX, 9, nullptr},
    };
    expect_writes(std::begin(cases), std::end(cases));
}

TEST(TimevalWriter, CalendarFromTheFirstToTheLastYearThatFitsAnInt)
{
    // The year is padded to four characters with the minus sign counted among them: year -1 is
    // -001, -999 just fits, and 10000 simply grows longer. The two limits are not symmetric. At
    // the top the written year must fit an int; at the bottom it is tm_year, which counts from
    // 1900, so the earliest year is -2147483648 + 1900 = -2147481748.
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
    // The list includes LLONG_MAX and the first second after the year INT_MAX, for which both
    // sides must be nullopt. The two writers have to agree on what they turn down as well as on
    // what they write.
    for (const time_t t :
         {time_t{0}, time_t{1000000000}, time_t{-1}, time_t{1370088000}, time_t{253402300800},
          time_t{-62167219201}, time_t{LLONG_MAX}, time_t{67767976233532800}}) {
        EXPECT_EQ(take_text(json_time_t(t)), written(t, 0, 0)) << t;
    }
    // Fixed texts, since the loop above only compares one writer with the other and would pass if
    // both were wrong in the same way.
    EXPECT_EQ(take_text(json_time_t(1000000000)), "2001-09-09 01:46:40 UTC");
    EXPECT_EQ(take_text(json_time_t(-1)), "1969-12-31 23:59:59 UTC");
}

/* ---- Reader ------------------------------------------------------------ */

struct ReadCase {
    const char *text;
    // False means that json_timeval_value returns null and json_time_t_value returns -1.
    bool ok;
    // Checked for failing rows too, where the reader must have stored zero.
    time_t seconds;
    long microseconds;
};

// The default for microseconds lets rows without a fraction, or with one that isn't under test,
// leave it out.
constexpr ReadCase reads(const char *text, time_t seconds, long microseconds = 0)
{
    return {text, true, seconds, microseconds};
}

// The zeros are expected results, not fillers: a failed read must clear the timeval rather than
// leave its old contents.
constexpr ReadCase fails(const char *text)
{
    return {text, false, 0, 0};
}

constexpr time_t noon = 1370088000;  // 2013-06-01 12:00:00 UTC

// Reads each text through both readers. On success json_timeval_value must return the very pointer
// it was given, and on failure null, with the timeval written in either case.
void expect_reads(const ReadCase *begin, const ReadCase *end)
{
    for (const ReadCase *c = begin; c != end; ++c) {
        const Json json = string_value(c->text);
        struct timeval tv = {12345, 678};  // to show that every path writes it
        const struct timeval *result = json_timeval_value(json.get(), &tv);
        if (c->ok)
            EXPECT_EQ(result, &tv) << '"' << c->text << '"';
        else
            EXPECT_EQ(result, nullptr) << '"' << c->text << '"';
        EXPECT_EQ(tv.tv_sec, c->seconds) << '"' << c->text << '"';
        EXPECT_EQ(tv.tv_usec, c->microseconds) << '"' << c->text << '"';
        // Here -1 is ambiguous: it marks a failure but is also the correct value of 1969-12-31
        // 23:59:59. Only the pointer checked above tells the two apart. A fraction is dropped, so
        // 23:59:59.999999 on that day also gives -1.
        EXPECT_EQ(json_time_t_value(json.get()), c->ok ? c->seconds : -1) << '"' << c->text << '"';
    }
}

TEST(TimevalReader, TextsAsWrittenReadBack)
{
    // In the failing rows the year field stops after four characters, 1000 or -100, and the next
    // character is a 0 where a dash must stand.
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
    // Each field takes as many characters as its width allows, and what remains must match the
    // next part. In 2013-06-0112:00:00 the day takes 01 and the hour 12, so no space is needed. In
    // +2013 the year takes +201 and meets a 3 instead of the dash, while +213 fits and is the year
    // 213. A sign must be followed directly by a digit, so "- 1" fails.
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
        reads("2013-06-01 +1:00:00 UTC", noon - 11 * 3600),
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
    // Unlike the gap between date and time, which may be any white space or none, the gap before
    // UTC is one plain space and nothing may follow the C. A fraction doesn't relax this.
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
    // The number is scaled by the positions it took up, not by its digits. A space and a 5 are two
    // positions, hence 5/100 of a second or 50000 microseconds; four white-space characters and a
    // 5 are five positions, hence 50. Four spaces before 123456 make ten positions, and
    // 0.0000123456 is cut to 12.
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
    // The longest runs of nines exceed any 64-bit integer, so the value can't depend on holding
    // the whole number. Positions count as before: a space or plus sign takes the first place and
    // leaves 99999. Digits past the sixth still matter after a minus sign, where all zeros read as
    // 0 but a single 1 at the far end makes the text fail.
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

TEST(TimevalReader, FieldsOutOfRangeCarryOverAsInTimegm)
{
    // Month 99 of 2013 is March 2021, and day 99 of that month is 7 June. Adding 99 hours, 99
    // minutes and 99 seconds gives 2021-06-11 04:40:39, which is 1623386439. The fraction still
    // counts forward after a negative second: -1.5 is second -1 plus 500000 microseconds, half a
    // second before 1970.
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
        reads("2013-06-31 12:00:00 UTC", noon + 30 * 86400),
        reads("2013-06-00 12:00:00 UTC", noon - 86400),
        reads("2014-00-01 00:00:00 UTC", 1388534400 - 31 * 86400),
        reads("2013-99-99 99:99:99 UTC", 1623386439),
    };
    expect_reads(std::begin(cases), std::end(cases));
}

TEST(TimevalReader, ValuesThatAreNotStringsGiveNothing)
{
    // The integer is the same moment as noon, yet it isn't accepted as a time: only strings are
    // read.
    const Json values[] = {Json(json_integer(1370088000)),
                           Json(json_real(0.5)),
                           Json(json_null()),
                           Json(json_true()),
                           Json(json_object()),
                           Json(json_array())};
    for (const Json &value : values) {
        // Set afresh for every value, since zeros left by the previous one would hide a path that
        // doesn't write the timeval.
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
    // This text reads successfully elsewhere, so the null result can only come from the missing
    // timeval.
    const Json json = string_value("2013-06-01 12:00:00 UTC");
    EXPECT_EQ(json_timeval_value(json.get(), nullptr), nullptr);
    EXPECT_EQ(json_timeval_value(nullptr, nullptr), nullptr);
}

/* ---- Threads ----------------------------------------------------------- */

TEST(TimeConverters, AgreeWhenCalledFromManyThreadsAtOnce)
{
    constexpr int thread_count = 8;
    constexpr int rounds = 2000;
    // One counter per thread, sized before any thread starts. Each thread changes only its own
    // element, so no lock is needed.
    std::vector<int> mismatches(thread_count, 0);
    std::vector<std::thread> threads;
    for (int n = 0; n < thread_count; ++n) {
        // n is captured by value because the loop goes on changing it while threads run.
        // mismatches is captured by reference and must outlive them, which the joins below ensure.
        threads.emplace_back([n, &mismatches] {
            for (int i = 0; i < rounds; ++i) {
                // Each thread its own times, years 1300 to 2600, so that
                // shared state would show.
                const time_t seconds = (n % 2 == 0 ? -1 : 1) * time_t{n * rounds + i} * 1234567;
                // n * rounds + i differs for every round of every thread and stays below 16000, so
                // the microseconds identify the call and a mixed-up result shows. The seconds
                // above are multiplied as time_t because thread 1 already starts at 2000 *
                // 1234567, more than a 32-bit int holds.
                const struct timeval tv = {seconds, (n * rounds + i) % 1000000};
                // Precision six keeps the whole count; with fewer digits the cut would make the
                // comparison below fail.
                const Json json(json_timeval(&tv, 6));
                struct timeval back = {};
                // If the writer gave null, the reader returns null for it, so a failed write
                // counts as a mismatch too.
                if (json_timeval_value(json.get(), &back) == nullptr || back.tv_sec != tv.tv_sec ||
                    back.tv_usec != tv.tv_usec)
                    ++mismatches[static_cast<std::size_t>(n)];
            }
        });
    }
    // Joining first makes the counters complete and free of data races when they are read. A
    // std::thread destroyed while still joinable would end the program.
    for (std::thread &thread : threads)
        thread.join();
    for (int n = 0; n < thread_count; ++n)
        EXPECT_EQ(mismatches[static_cast<std::size_t>(n)], 0) << "thread " << n;
}

}  // namespace
