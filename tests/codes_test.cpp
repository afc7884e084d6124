// SPDX-License-Identifier: MIT
// The converters of coded values and the readers that report failure, every
// kind of the registry, against the model of kind_model.h and its names
// from tests/data: every int near each change in its number of digits
// written as snprintf writes it and read back, every name read by every
// kind, texts near every name read as strcmp and strtol read them, and the
// parser of the unknown-value form.
#include "files.h"
#include "kind_model.h"
#include "kind_test.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using qvjson::json_ptr;
using qvtest::all_kinds;
using qvtest::forward_text;
using qvtest::kind_named;
using qvtest::KindModel;
using qvtest::model_parse;
using qvtest::model_reverse;
using qvtest::parse_result;
using qvtest::string_value;
using qvtest::take_text;

/* ---- The data ---------------------------------------------------------- */

// Every kind of the registry has its expected names; a kind without them is
// left out of the other tests.
TEST(KindData, EveryKindOfTheRegistryHasItsDataFile)
{
    for (const KindModel &kind : qvtest::registry_kinds()) {
        try {
            EXPECT_FALSE(qvtest::read_table(kind.name).empty()) << kind.name;
        } catch (const std::runtime_error &error) {
            ADD_FAILURE() << error.what() << ": give the kind " << kind.name
                          << " its file tests/data/" << kind.name
                          << ".tsv, \"code TAB name\" for each named code, reserved codes "
                          << "included, written from the kind's definition (HACKING.md, "
                          << "\"Adding a kind\")";
        }
    }
}

/* ---- Every code ---------------------------------------------------------- */

class Codes : public qvtest::KindTest {};

TEST_P(Codes, EveryIntNearEachChangeOfDigitCountGivesItsTextAndReadsBack)
{
    const KindModel &kind = GetParam();
    static const std::vector<int> codes = qvtest::codes_near_digit_counts();
    for (const int code : codes) {
        const std::string expected = forward_text(kind, code);
        const json_ptr json(kind.forward(code));
        const char *text = json_string_value(json.get());
        ASSERT_NE(text, nullptr) << code;
        ASSERT_EQ(std::string(text, json_string_length(json.get())), expected) << code;
        ASSERT_EQ(kind.reverse(json.get()), code) << expected;
        ASSERT_EQ(parse_result(kind, json.get()), code) << expected;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Codes, testing::ValuesIn(all_kinds()), qvtest::KindName());

TEST(UnknownValueForm, CodesWithoutANameCarryTheirNumber)
{
    for (const int code : {-1, -7, INT_MIN, INT_MAX, 35, 1000000})
        EXPECT_EQ(take_text(json_job_type(code)), qvtest::unknown_form(code));
    EXPECT_EQ(take_text(json_job_type(INT_MIN)), "UnknownValue -2147483648");
    EXPECT_EQ(take_text(json_policy_type(44)), "UnknownValue 44");  // the null slot
    EXPECT_EQ(take_text(json_host_type(0)), "UnknownValue 0");      // a slot that is the form
    EXPECT_EQ(take_text(json_machine_type(0)), "UnknownValue 0");
}

/* ---- Every name ---------------------------------------------------------- */

// Each kind reads its own names as their codes and the names of the other
// kinds as its own, where it has the same one, or as its fallback.
TEST(Names, EveryKindReadsEveryNameOfEveryKindAsTheModelSays)
{
    for (const KindModel &names_of : all_kinds()) {
        ASSERT_FALSE(names_of.names.empty()) << names_of.name;
        for (const auto &[code, name] : names_of.names) {
            const json_ptr json = string_value(name);
            for (const KindModel &kind : all_kinds()) {
                EXPECT_EQ(kind.reverse(json.get()), model_reverse(kind, name.c_str()))
                    << kind.name << " reading \"" << name << "\" of " << names_of.name;
                EXPECT_EQ(parse_result(kind, json.get()), model_parse(kind, name.c_str()))
                    << kind.name << " parsing \"" << name << "\" of " << names_of.name;
            }
            EXPECT_EQ(names_of.reverse(json.get()), code) << name;
            EXPECT_EQ(parse_result(names_of, json.get()), code) << name;
        }
    }
}

// Texts near every name of a kind: the name, its letters all in the other
// case, each byte of it replaced by a neighbour, the other case, a blank or
// NUL, each byte removed, a byte added at either end, the name cut short,
// and the name followed by a NUL and more.
std::vector<std::string> texts_near_names(const KindModel &kind)
{
    std::vector<std::string> texts = {"", std::string(1, '\0'), "x"};
    for (const auto &entry : kind.names) {
        const std::string &name = entry.second;
        std::string lower = name;
        std::string upper = name;
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (char &c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string &text : {name, lower, upper, " " + name, name + " ", name + "x",
                                        name + std::string(1, '\0') + "tail"})
            texts.push_back(text);
        for (std::size_t i = 0; i < name.size(); ++i) {
            for (const char c : {static_cast<char>(name[i] + 1), static_cast<char>(name[i] - 1),
                                 static_cast<char>(name[i] ^ 0x20), ' ', '\0'}) {
                std::string changed = name;
                changed[i] = c;
                texts.push_back(changed);
            }
            texts.push_back(name.substr(0, i) + name.substr(i + 1));
            texts.push_back(name.substr(0, i));
        }
    }
    return texts;
}

// "UnknownValue " followed by every string of up to four characters of
// blanks, signs, digits, a letter and NUL, and by long runs of digits
// around the ends of int and long.
std::vector<std::string> texts_after_the_prefix()
{
    const std::string prefix = "UnknownValue ";
    static constexpr char alphabet[] = {' ', '\t', '\n', '+', '-', '0', '1', '9', 'x', '\0'};
    std::vector<std::string> rests = {""};
    for (std::size_t begin = 0, length = 1; length <= 4; ++length) {
        const std::size_t end = rests.size();
        for (std::size_t i = begin; i < end; ++i) {
            for (const char c : alphabet)
                rests.push_back(rests[i] + c);
        }
        begin = end;
    }
    for (const char *digits :
         {"9223372036854775806", "9223372036854775807", "9223372036854775808",
          "9223372036854775809", "18446744073709551615", "18446744073709551616",
          "99999999999999999999999999", "2147483647", "2147483648", "4294967295", "4294967296"}) {
        for (const char *sign : {"", "+", "-", " -", "\t+"}) {
            rests.push_back(std::string(sign) + digits);
            rests.push_back(std::string(sign) + "000000000000" + digits);
            rests.push_back(std::string(sign) + digits + "0");
            rests.push_back(std::string(sign) + digits + " ");
        }
    }
    for (std::size_t length = 1; length <= 30; ++length) {
        rests.push_back(std::string(length, '9'));
        rests.push_back("-" + std::string(length, '9'));
        rests.push_back("1" + std::string(length, '0'));
        rests.push_back("-1" + std::string(length, '0'));
    }
    std::vector<std::string> texts;
    texts.reserve(rests.size());
    for (const std::string &rest : rests)
        texts.push_back(prefix + rest);
    return texts;
}

TEST_P(Codes, TextsNearEveryNameAndUnknownValueFormReadAsStrcmpAndStrtolSay)
{
    const KindModel &kind = GetParam();
    static const std::vector<std::string> forms = texts_after_the_prefix();
    std::vector<std::string> texts = texts_near_names(kind);
    texts.insert(texts.end(), forms.begin(), forms.end());
    for (const std::string &text : texts) {
        const json_ptr json = string_value(text);
        ASSERT_NE(json, nullptr);
        ASSERT_EQ(kind.reverse(json.get()), model_reverse(kind, text.c_str()))
            << kind.name << " \"" << text << "\" (" << text.size() << " bytes)";
        ASSERT_EQ(parse_result(kind, json.get()), model_parse(kind, text.c_str()))
            << kind.name << " parsing \"" << text << "\" (" << text.size() << " bytes)";
    }
    RecordProperty("texts", static_cast<int>(texts.size()));
}

/* ---- The names, listed ---------------------------------------------------- */

// A kind's list as json_<stem>_names gives it, after checking its form:
// the same array on every call, with or without a count, the count entries
// followed by one whose text is NULL.
std::vector<qvjson_name> listed_names(const KindModel &kind)
{
    std::size_t count = 0;
    const qvjson_name *const names = kind.list(&count);
    EXPECT_NE(names, nullptr) << kind.name;
    if (names == nullptr)
        return {};
    EXPECT_EQ(kind.list(nullptr), names) << kind.name;
    EXPECT_EQ(names[count].text, nullptr) << kind.name << ": no NULL text after the last entry";
    for (std::size_t i = 0; i < count; ++i)
        EXPECT_NE(names[i].text, nullptr) << kind.name << " entry " << i;
    return {names, names + count};
}

class Listed : public qvtest::KindTest {};

// The list holds the names of the data file, each with its code, in order
// of code; each entry's length is that of its text, and the text reads back
// as the code with both readers.
TEST_P(Listed, HoldsTheNamesOfTheDataFileInOrderOfCode)
{
    const KindModel &kind = GetParam();
    std::map<int, std::string> found;
    int previous = INT_MIN;
    for (const qvjson_name &name : listed_names(kind)) {
        SCOPED_TRACE(std::to_string(name.code) + " " + name.text);
        EXPECT_TRUE(found.empty() || name.code > previous) << "not in order of code";
        previous = name.code;
        EXPECT_EQ(name.length, std::strlen(name.text));
        EXPECT_EQ(name.flags & ~QVJSON_NAME_RESERVED, 0U);
        found.emplace(name.code, name.text);
        const json_ptr text = string_value(name.text);
        EXPECT_EQ(kind.reverse(text.get()), name.code);
        EXPECT_EQ(parse_result(kind, text.get()), name.code);
    }
    EXPECT_EQ(found, kind.names);
}

// The list is what a scan of every code of 16 bits finds, as the tool used
// to find it: each code whose text is not its unknown-value form, with that
// text, and no listed code lies beyond 16 bits.
TEST_P(Listed, IsWhatTheForwardConverterWritesForEveryCodeOf16Bits)
{
    const KindModel &kind = GetParam();
    std::vector<std::pair<int, std::string>> scanned;
    for (int code = INT16_MIN; code <= INT16_MAX; ++code) {
        std::string text = take_text(json_ptr(kind.forward(code))).value_or("");
        if (text != qvtest::unknown_form(code))
            scanned.emplace_back(code, std::move(text));
    }
    std::vector<std::pair<int, std::string>> listed;
    for (const qvjson_name &name : listed_names(kind))
        listed.emplace_back(name.code, name.text);
    EXPECT_EQ(listed, scanned);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Listed, testing::ValuesIn(all_kinds()), qvtest::KindName());

// The reserved codes of each kind as qvjson.h lists them in the section of
// its family, "kind words  code "Name", ...": the kind's stem with blanks
// for underscores.
std::map<std::string, std::map<int, std::string>> reserved_in_header()
{
    const std::string header = qvtest::read_file(QVJSON_HEADER);
    std::map<std::string, std::map<int, std::string>> reserved;
    const std::regex line(
        R"re(\n \*   ([a-z]+(?: [a-z]+)*)  +(-?[0-9]+ "[^"]+"(?:, -?[0-9]+ "[^"]+")*)(?=\n))re");
    const std::regex entry(R"re((-?[0-9]+) "([^"]+)")re");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), line);
         it != std::sregex_iterator(); ++it) {
        std::string stem = (*it)[1];
        std::replace(stem.begin(), stem.end(), ' ', '_');
        const std::string entries = (*it)[2];
        for (auto e = std::sregex_iterator(entries.begin(), entries.end(), entry);
             e != std::sregex_iterator(); ++e)
            reserved[stem].emplace(std::stoi((*e)[1]), (*e)[2]);
    }
    return reserved;
}

// The entries marked reserved are exactly the reserved codes that qvjson.h
// documents, kind by kind.
TEST(ListedNames, TheReservedOnesAreThoseTheHeaderDocuments)
{
    const auto documented = reserved_in_header();
    ASSERT_FALSE(documented.empty()) << QVJSON_HEADER << ": no list of reserved codes found";
    std::map<std::string, std::map<int, std::string>> marked;
    for (const KindModel &kind : all_kinds()) {
        for (const qvjson_name &name : listed_names(kind)) {
            if ((name.flags & QVJSON_NAME_RESERVED) != 0)
                marked[kind.name].emplace(name.code, name.text);
        }
    }
    EXPECT_EQ(marked, documented) << "qvjson.h: the reserved codes listed in the section of the "
                                     "enumerations with reserved codes";
}

/* ---- The unknown-value form ---------------------------------------------- */

// How the readers take texts that begin like the unknown-value form; job
// types serve, as they name none of these texts.  Where the text is not the
// form, json_job_type_value gives the fallback -1 and json_job_type_parse
// fails; "UnknownValue -1" gives -1 and is known.
TEST(UnknownValueForm, ParsesLikeStrtolOverTheWholeRest)
{
    struct Case {
        const char *text;
        int code;
    };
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
    const auto form_ends = std::find_if(std::begin(cases), std::end(cases), [](const Case &c) {
        return std::string_view(c.text) == "UnknownValue 7 ";
    });
    for (const Case *c = std::begin(cases); c != std::end(cases); ++c) {
        const json_ptr json = string_value(c->text);
        EXPECT_EQ(json_job_type_value(json.get()), c->code) << '"' << c->text << '"';
        const std::optional<int> known = parse_result(kind_named("job_type"), json.get());
        if (c < form_ends) {
            EXPECT_EQ(known, c->code) << '"' << c->text << '"';
        } else {
            EXPECT_EQ(known, std::nullopt) << '"' << c->text << '"';
        }
    }
}

TEST(UnknownValueForm, OfAReservedCodeReadsAsThatCode)
{
    struct Case {
        int (*reverse)(const json_t *);
        const char *text;
        int code;
    };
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

// The fallback codes have names, which the readers that report failure
// tell apart from texts they do not know.
TEST(Parse, TellsTheNameOfTheFallbackCodeFromAnUnknownText)
{
    struct Case {
        const char *kind;
        const char *text;
        std::optional<int> code;
    };
    const Case cases[] = {
        {"job_state", "Undefined", -1},
        {"job_state", "UnknownValue -1", -1},
        {"job_state", "Nonsense", std::nullopt},
        {"job_operation", "UNDEFINED", -1},
        {"job_operation", "Undefined", std::nullopt},
        {"retry_reason", "Unknown", 0},
        {"retry_reason", "UnknownValue 0", 0},
        {"retry_reason", "garbage", std::nullopt},
        // The empty slot 0 matches the empty text, which json_retry_reason_value
        // reads as 0; it is no name.
        {"retry_reason", "", std::nullopt},
        {"host_type", "UnknownValue 0", 0},
    };
    for (const Case &c : cases) {
        const json_ptr json = string_value(c.text);
        EXPECT_EQ(parse_result(kind_named(c.kind), json.get()), c.code)
            << c.kind << " \"" << c.text << '"';
    }
}

TEST(ReverseConverters, ReadATextUpToItsFirstNul)
{
    const KindModel &job_type = kind_named("job_type");
    const std::string name = job_type.names.at(2);
    EXPECT_EQ(json_job_type_value(string_value(std::string("UnknownValue 5\0x", 16)).get()), 5);
    EXPECT_EQ(json_job_type_value(string_value(name + std::string(1, '\0') + "x").get()), 2);
    EXPECT_EQ(parse_result(job_type, string_value(name + std::string(1, '\0') + "x").get()), 2);
}

/* ---- Values that are not names ------------------------------------------- */

TEST(ReverseConverters, ValuesThatAreNotStringsGiveTheFallback)
{
    const json_ptr others[] = {json_ptr(json_integer(5)), json_ptr(json_real(2.0)),
                               json_ptr(json_object()),   json_ptr(json_array()),
                               json_ptr(json_true()),     json_ptr(json_false()),
                               json_ptr(json_null())};
    for (const auto &kind : all_kinds()) {
        EXPECT_EQ(kind.reverse(nullptr), kind.fallback) << kind.name;
        EXPECT_EQ(parse_result(kind, nullptr), std::nullopt) << kind.name;
        for (const json_ptr &other : others) {
            EXPECT_EQ(kind.reverse(other.get()), kind.fallback) << kind.name;
            EXPECT_EQ(parse_result(kind, other.get()), std::nullopt) << kind.name;
        }
        for (const char *text : {"", "no such name"}) {
            EXPECT_EQ(kind.reverse(string_value(text).get()), kind.fallback) << kind.name;
            EXPECT_EQ(parse_result(kind, string_value(text).get()), std::nullopt) << kind.name;
        }
    }
}

TEST(ReverseConverters, ReadHugeTextsWithoutTrouble)
{
    const std::string megabyte(1 << 20, 'A');
    const std::string huge_number = "UnknownValue " + std::string(1 << 20, '9');
    const std::string huge_negative = "UnknownValue -" + std::string(1 << 20, '9');
    for (const auto &kind : all_kinds()) {
        const std::string long_name = kind.names.begin()->second + megabyte;
        EXPECT_EQ(kind.reverse(string_value(megabyte).get()), kind.fallback) << kind.name;
        EXPECT_EQ(kind.reverse(string_value(long_name).get()), kind.fallback) << kind.name;
        EXPECT_EQ(kind.reverse(string_value(huge_number).get()), -1) << kind.name;   // LONG_MAX
        EXPECT_EQ(kind.reverse(string_value(huge_negative).get()), 0) << kind.name;  // LONG_MIN
        EXPECT_EQ(parse_result(kind, string_value(megabyte).get()), std::nullopt) << kind.name;
        EXPECT_EQ(parse_result(kind, string_value(long_name).get()), std::nullopt) << kind.name;
        EXPECT_EQ(parse_result(kind, string_value(huge_number).get()), -1) << kind.name;
        EXPECT_EQ(parse_result(kind, string_value(huge_negative).get()), 0) << kind.name;
    }
}

TEST(ReverseConverters, BorrowTheirArgument)
{
    const json_ptr value = string_value(kind_named("job_type").names.at(2));
    EXPECT_EQ(json_job_type_value(value.get()), 2);
    EXPECT_EQ(parse_result(kind_named("job_type"), value.get()), 2);
    EXPECT_EQ(value->refcount, 1U);
}

}  // namespace
