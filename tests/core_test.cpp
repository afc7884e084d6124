// The rules every table-driven converter shares: the unknown-value form, its
// parser, values that are not strings, and the round trip of every int.
#include "kinds.h"
#include "support.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

using qvtest::all_kinds;
using qvtest::Json;
using qvtest::string_value;
using qvtest::take_text;
using qvtest::unknown_form;

TEST(UnknownValueForm, CodesWithoutANameCarryTheirNumber)
{
    // Job types name only 0 to 34, so 35 is the first code past the end of their table.
    for (const int code : {-1, -7, INT_MIN, INT_MAX, 35, 1000000})
        EXPECT_EQ(take_text(json_job_type(code)), unknown_form(code));
    // The literal text pins the form without help from unknown_form. INT_MIN is the hard case,
    // since its magnitude does not fit in an int.
    EXPECT_EQ(take_text(json_job_type(INT_MIN)), "UnknownValue -2147483648");
    EXPECT_EQ(take_text(json_policy_type(44)), "UnknownValue 44");  // the null slot
    EXPECT_EQ(take_text(json_host_type(0)), "UnknownValue 0");      // a name that is the form
    EXPECT_EQ(take_text(json_machine_type(0)), "UnknownValue 0");
}

// How the reverse converters read texts that begin like the unknown-value
// form; job types serve, as they name none of these texts.
TEST(UnknownValueForm, ParsesLikeStrtolOverTheWholeRest)
{
    struct Case {
        const char *text;
        int code;
    };
    // The number is read as a 64-bit long and cut to its low 32 bits: 4294967297 is 2^32 + 1 and
    // gives 1, while LONG_MAX has all its low bits set and gives -1. The rest must be consumed to
    // its end, which holds at once when nothing follows the space. After a lone extra blank strtol
    // converts nothing and stops before that blank, so the text counts as a name and gives the job
    // types' fallback, -1.
    const Case cases[] = {
        {"UnknownValue -1", -1},
        {"UnknownValue 0", 0},
        {"UnknownValue 7", 7},
        {"UnknownValue ", 0},  // nothing after the space
        {"UnknownValue +7", 7},
        {"UnknownValue  7", 7},  // blanks before the number
        {"UnknownValue \t\n7", 7},
        {"UnknownValue 007", 7},
        {"UnknownValue -0", 0},
        {"UnknownValue 2147483647", INT_MAX},
        {"UnknownValue -2147483648", INT_MIN},
        {"UnknownValue 2147483648", INT_MIN},  // low 32 bits
        {"UnknownValue 4294967297", 1},
        {"UnknownValue -4294967297", -1},
        {"UnknownValue 9223372036854775807", -1},
        {"UnknownValue -9223372036854775808", 0},   // LONG_MIN
        {"UnknownValue 99999999999999999999", -1},  // clamped to LONG_MAX
        {"UnknownValue -99999999999999999999", 0},  // clamped to LONG_MIN
        {"UnknownValue 35", 35},
        // Not the form: ordinary names that match nothing.
        {"UnknownValue 7 ", -1},
        {"UnknownValue  ", -1},
        {"UnknownValue +", -1},
        {"UnknownValue -", -1},
        {"UnknownValue 12abc", -1},
        {"UnknownValue 0x10", -1},
        {"UnknownValue 1.5", -1},
        {"unknownvalue 5", -1},
        {"UnknownValue", -1},
        {"UnknownValue5", -1},
        {" UnknownValue 5", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(json_job_type_value(string_value(c.text).get()), c.code) << '"' << c.text << '"';
}

// The explicit lengths, 16 and 9, put the NUL and the x into the std::string; built from the bare
// literal, it would end before the NUL.
TEST(UnknownValueForm, StopsAtAnEmbeddedNul)
{
    // The text up to its first NUL is what is read.
    EXPECT_EQ(json_job_type_value(string_value(std::string("UnknownValue 5\0x", 16)).get()), 5);
    EXPECT_EQ(json_job_type_value(string_value(std::string("Restore\0x", 9)).get()), 2);
}

TEST(ReverseConverters, ValuesThatAreNotStringsGiveTheFallback)
{
    // One value of each jansson type other than string, with true and false counted apart as
    // jansson does.
    const Json others[] = {Json(json_integer(5)), Json(json_real(2.0)), Json(json_object()),
                           Json(json_array()),    Json(json_true()),    Json(json_false()),
                           Json(json_null())};
    for (const auto &kind : all_kinds()) {
        EXPECT_EQ(kind.reverse(nullptr), kind.fallback) << kind.name;
        for (const Json &other : others)
            EXPECT_EQ(kind.reverse(other.get()), kind.fallback) << kind.name;
        // A string that matches no name gives the same result as a value of the wrong type, so a
        // caller can't tell the two apart.
        EXPECT_EQ(kind.reverse(string_value("").get()), kind.fallback) << kind.name;
        EXPECT_EQ(kind.reverse(string_value("no such name").get()), kind.fallback) << kind.name;
    }
}

TEST(UnknownValueForm, OfAReservedCodeReadsAsThatCode)
{
    struct Case {
        int (*reverse)(const json_t *);
        const char *text;
        int code;
    };
    // Retry reasons fall back to 0, as the 12abc row shows, so their -1 and 77 can only come from
    // parsing the number.
    const Case cases[] = {
        {json_job_operation_value, "UnknownValue -2", -2},
        {json_job_state_value, "UnknownValue -4", -4},
        {json_retry_reason_value, "UnknownValue -1", -1},
        {json_retry_reason_value, "UnknownValue 0", 0},
        {json_retry_reason_value, "UnknownValue 77", 77},
        {json_retry_reason_value, "UnknownValue 12abc", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.reverse(string_value(c.text).get()), c.code) << c.text;
}

TEST(ReverseConverters, ReadHugeTextsWithoutTrouble)
{
    const std::string megabyte(1 << 20, 'A');
    const std::string huge_number = "UnknownValue " + std::string(1 << 20, '9');
    const std::string huge_negative = "UnknownValue -" + std::string(1 << 20, '9');
    // A real name with a long tail catches a lookup that compares only as far as the name's own
    // length.
    const std::string long_name = std::string(qvtest::plain_kinds()[0].slots[0]) + megabyte;
    for (const auto &kind : all_kinds()) {
        EXPECT_EQ(kind.reverse(string_value(megabyte).get()), kind.fallback) << kind.name;
        EXPECT_EQ(kind.reverse(string_value(long_name).get()), kind.fallback) << kind.name;
        // For a kind whose fallback is -1 this result could also be the fallback; the negative
        // text, which gives 0, settles it there. For a fallback of 0 the roles are reversed.
        EXPECT_EQ(kind.reverse(string_value(huge_number).get()), -1) << kind.name;   // LONG_MAX
        EXPECT_EQ(kind.reverse(string_value(huge_negative).get()), 0) << kind.name;  // LONG_MIN
    }
}

TEST(ReverseConverters, BorrowTheirArgument)
{
    const Json value = string_value("Restore");
    EXPECT_EQ(json_job_type_value(value.get()), 2);
    // Still the single reference held by value: a count of 2 would mean a leak, and a dropped
    // reference would leave value releasing a string already freed.
    EXPECT_EQ(value->refcount, 1U);
}

// Returns 4008 codes: 2001 around zero, where names and their neighbours lie, 7 at the edges of
// integer widths, and 2000 drawn from the whole range. Repeats do no harm.
std::vector<int> round_trip_codes()
{
    std::vector<int> codes;
    for (int code = -1000; code <= 1000; ++code)
        codes.push_back(code);
    for (const int code : {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, -32768, 65535, 1 << 30})
        codes.push_back(code);
    // The fixed seed gives the same codes on each run with a given standard library, so a failure
    // can be reproduced.
    std::mt19937 random(20130601);
    std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
    for (int i = 0; i < 2000; ++i)
        codes.push_back(any(random));
    return codes;
}

TEST(RoundTrip, EveryCodeReadsBackAsItself)
{
    const std::vector<int> codes = round_trip_codes();
    for (const auto &kind : all_kinds()) {
        for (const int code : codes) {
            const Json json(kind.forward(code));
            // Needed before the reverse call, which answers null with the fallback: a failed
            // forward would otherwise pass for the code equal to it.
            ASSERT_NE(json, nullptr);
            // A named code comes back through its name and any other through the unknown-value
            // form: job type 2 travels as "Restore", 35 as "UnknownValue 35".
            ASSERT_EQ(kind.reverse(json.get()), code) << kind.name << ' ' << code;
        }
    }
}

}  // namespace
