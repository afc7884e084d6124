// SPDX-License-Identifier: MIT
// The reverse converters and the readers that report failure, every kind of
// the registry, against the model of kind_model.h (its names from
// tests/data, strcmp and strtol) on the texts that the lookup of a name and
// the reader of the unknown-value form could mistake: every byte of every
// name changed to each of the 256 values, one of them inserted at each
// place, each byte removed, every prefix and suffix, names cut by a NUL or
// run on past the longest name, and unknown-value forms of every digit
// count, every sign and blank strtol takes, every byte in place of each
// digit, and numbers near the ends of int and long.
#include "kind_model.h"
#include "kind_test.h"
#include "support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using qvjson::json_ptr;
using qvtest::all_kinds;
using qvtest::KindModel;
using qvtest::model_parse;
using qvtest::model_reverse;
using qvtest::parse_result;

// A kind reads the bytes as the model reads them, both ways: a JSON string
// of all of them, unchecked, so that it may hold a NUL, where the text ends
// for the library and the model alike, and bytes that are no UTF-8.
void expect_as_model(const KindModel &kind, const std::string &bytes)
{
    const json_ptr json(json_stringn_nocheck(bytes.data(), bytes.size()));
    ASSERT_NE(json, nullptr);
    const char *text = json_string_value(json.get());
    ASSERT_EQ(kind.reverse(json.get()), model_reverse(kind, text))
        << kind.name << " reading " << testing::PrintToString(bytes);
    ASSERT_EQ(parse_result(kind, json.get()), model_parse(kind, text))
        << kind.name << " parsing " << testing::PrintToString(bytes);
}

// The parts one after another.
std::string joined(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (const std::string_view part : parts)
        text.append(part);
    return text;
}

// The names of every kind, each once.
std::vector<std::string> names_of_every_kind()
{
    std::vector<std::string> names;
    for (const KindModel &kind : all_kinds()) {
        for (const auto &entry : kind.names)
            names.push_back(entry.second);
    }
    return names;
}

/* ---- Near the names -------------------------------------------------------- */

class NearNames : public qvtest::KindTest {};

// Each byte of each name replaced by each other value, NUL among them: the
// lookup must confirm every byte, wherever the hash lands the text.
TEST_P(NearNames, EveryByteOfEveryNameChangedToEachValue)
{
    const KindModel &kind = GetParam();
    for (const auto &entry : kind.names) {
        const std::string &name = entry.second;
        for (std::size_t at = 0; at < name.size(); ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                std::string text = name;
                text[at] = static_cast<char>(byte);
                ASSERT_NO_FATAL_FAILURE(expect_as_model(kind, text));
            }
        }
    }
}

// Each length one away: each value inserted at each place, and each byte
// removed.
TEST_P(NearNames, EveryByteInsertedIntoOrRemovedFromEveryName)
{
    const KindModel &kind = GetParam();
    for (const auto &entry : kind.names) {
        const std::string &name = entry.second;
        for (std::size_t at = 0; at <= name.size(); ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                std::string text = name;
                text.insert(at, 1, static_cast<char>(byte));
                ASSERT_NO_FATAL_FAILURE(expect_as_model(kind, text));
            }
            if (at < name.size()) {
                ASSERT_NO_FATAL_FAILURE(
                    expect_as_model(kind, name.substr(0, at) + name.substr(at + 1)));
            }
        }
    }
}

// Every prefix and suffix of every name of every kind, every name followed
// by another: texts of other lengths that share a name's first or last
// bytes, where the probes look.
TEST_P(NearNames, EveryPrefixSuffixAndPairOfTheNamesOfEveryKind)
{
    const KindModel &kind = GetParam();
    static const std::vector<std::string> names = names_of_every_kind();
    for (const std::string &name : names) {
        for (std::size_t at = 0; at <= name.size(); ++at) {
            ASSERT_NO_FATAL_FAILURE(expect_as_model(kind, name.substr(0, at)));
            ASSERT_NO_FATAL_FAILURE(expect_as_model(kind, name.substr(at)));
        }
    }
    for (const auto &first : kind.names) {
        for (const std::string &second : names)
            ASSERT_NO_FATAL_FAILURE(expect_as_model(kind, first.second + second));
    }
}

// A NUL ends the text: a name, or the empty text, followed by a NUL and
// anything, is read as what comes before the NUL, whatever the length of
// the JSON string says.
TEST_P(NearNames, TextsCutShortByANul)
{
    const KindModel &kind = GetParam();
    static const std::vector<std::string> names = names_of_every_kind();
    const std::string nul(1, '\0');
    std::vector<std::string> tails = {"", nul, "x", "UnknownValue 7", std::string(300, 'x')};
    tails.insert(tails.end(), names.begin(), names.end());
    for (const std::string &tail : tails) {
        ASSERT_NO_FATAL_FAILURE(expect_as_model(kind, nul + tail));
        ASSERT_NO_FATAL_FAILURE(expect_as_model(kind, joined({"UnknownValue 12", nul, tail})));
        for (const auto &entry : kind.names)
            ASSERT_NO_FATAL_FAILURE(expect_as_model(kind, joined({entry.second, nul, tail})));
    }
}

// The name stretched to `length` bytes, with its first and last eight bytes
// and the bytes at each half, quarter and eighth of it from either end at
// the same places of the longer text, where a lookup by the length and a
// few bytes might look, and x between them.
std::string stretched(const std::string &name, std::size_t length)
{
    std::string text(length, 'x');
    const std::size_t n = name.size();
    for (std::size_t at = 0; at < 8 && at < n; ++at) {
        text[at] = name[at];
        text[length - 1 - at] = name[n - 1 - at];
    }
    for (const std::size_t part : {std::size_t{2}, std::size_t{4}, std::size_t{8}}) {
        text[length / part] = name[n / part];
        text[length - 1 - length / part] = name[n - 1 - n / part];
        text[(length - 1) / part] = name[(n - 1) / part];
    }
    return text;
}

// Texts of every length from 0 to 300 made of one name's bytes and blanks,
// and names run on or stretched to 256 bytes more, past the longest name
// and past what one byte of length holds.
TEST_P(NearNames, TextsOfEveryLengthAroundTheNames)
{
    const KindModel &kind = GetParam();
    for (const auto &entry : kind.names) {
        const std::string &name = entry.second;
        for (std::size_t length = 0; length <= 300; ++length) {
            std::string text(length, ' ');
            for (std::size_t at = 0; at < length; ++at)
                text[at] = name[at % name.size()];
            if (length > 0)
                text.back() = name.back();
            ASSERT_NO_FATAL_FAILURE(expect_as_model(kind, text));
        }
        for (const std::size_t more : {std::size_t{256}, std::size_t{512}}) {
            std::string text = name;
            text.insert(name.size() / 2, more, name[name.size() / 2]);
            ASSERT_NO_FATAL_FAILURE(expect_as_model(kind, text));
            ASSERT_NO_FATAL_FAILURE(expect_as_model(kind, stretched(name, name.size() + more)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, NearNames, testing::ValuesIn(all_kinds()), qvtest::KindName());

/* ---- Unknown-value forms --------------------------------------------------- */

// Decimal digits of every count from 1 to 25: all nines, a one and zeros,
// zeros and a one, and random ones.
std::vector<std::string> digit_runs()
{
    std::vector<std::string> runs;
    std::mt19937 random(20130601);
    std::uniform_int_distribution<int> digit(0, 9);
    for (std::size_t count = 1; count <= 25; ++count) {
        runs.emplace_back(count, '9');
        runs.push_back("1" + std::string(count - 1, '0'));
        runs.push_back(std::string(count - 1, '0') + "1");
        for (int i = 0; i < 4; ++i) {
            std::string run(count, '0');
            for (char &c : run)
                c = static_cast<char>('0' + digit(random));
            runs.push_back(run);
        }
    }
    // Near the ends of int and of 32 bits, of either sign when written
    // with one, near each power of ten, and at the end of long and past it.
    const auto around = [&runs](long long centre) {
        for (long long value = centre - 3; value <= centre + 3; ++value)
            runs.push_back(std::to_string(value));
    };
    around(INT_MAX);
    around(-static_cast<long long>(INT_MIN));
    around(4294967295LL);
    for (long long power = 10; power <= 1000000000000000000LL; power *= 10) {
        around(power);
        if (power > LLONG_MAX / 10)
            break;
    }
    for (const char *beyond : {"9223372036854775806", "9223372036854775807", "9223372036854775808",
                               "9223372036854775809", "18446744073709551615",
                               "18446744073709551616", "99999999999999999999"})
        runs.emplace_back(beyond);
    return runs;
}

class Forms : public qvtest::KindTest {};

// The prefix, a sign or blanks as strtol takes them or not, a run of
// digits, and what may follow: the forms unknown_form writes and every
// other that strtol reads whole or not.
TEST_P(Forms, EveryDigitCountSignAndEndReadAsStrtolSays)
{
    const KindModel &kind = GetParam();
    static const std::vector<std::string> runs = digit_runs();
    const std::string nul(1, '\0');
    for (const char *sign : {"", "-", "+", " ", "\t-", "  +", "--", "-+", "- ", "\x01", "x"}) {
        for (const std::string &run : runs) {
            for (const std::string &end :
                 {std::string(), nul + "7", std::string("x"), std::string(" "), std::string("0")}) {
                ASSERT_NO_FATAL_FAILURE(
                    expect_as_model(kind, joined({"UnknownValue ", sign, run, end})));
            }
        }
        ASSERT_NO_FATAL_FAILURE(expect_as_model(kind, "UnknownValue " + std::string(sign)));
    }
    // The prefix itself, cut and changed.
    const std::string prefix = "UnknownValue ";
    for (std::size_t at = 0; at < prefix.size(); ++at) {
        ASSERT_NO_FATAL_FAILURE(expect_as_model(kind, prefix.substr(0, at) + "12"));
        std::string changed = prefix + "12";
        changed[at] = static_cast<char>(changed[at] ^ 0x20);
        ASSERT_NO_FATAL_FAILURE(expect_as_model(kind, changed));
    }
}

// Each byte value in place of each digit of forms of 1 to 17 digits,
// negative or not: where eight digits are read at once, any byte that is
// no digit must be seen, wherever it stands among them.
TEST_P(Forms, EveryByteInPlaceOfEachDigit)
{
    const KindModel &kind = GetParam();
    for (const char *sign : {"", "-"}) {
        for (std::size_t count = 1; count <= 17; ++count) {
            const std::string form = "UnknownValue " + std::string(sign) +
                                     std::string("12345678901234567").substr(0, count);
            for (std::size_t at = form.size() - count; at < form.size(); ++at) {
                for (int byte = 0; byte < 256; ++byte) {
                    std::string text = form;
                    text[at] = static_cast<char>(byte);
                    ASSERT_NO_FATAL_FAILURE(expect_as_model(kind, text));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Forms, testing::ValuesIn(all_kinds()), qvtest::KindName());

}  // namespace
