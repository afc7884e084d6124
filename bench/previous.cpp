// SPDX-License-Identifier: MIT
// The routines of previous.h, as qvjson.cpp and qvtimestamp.hpp had them
// when release 1.2 began: what the library's figures are measured against
// in bench/README.md.  Frozen; the tables are made at start-up from the
// names the library lists, where the library made them at compile time.
#include "previous.h"

#include "qvcalendar.hpp"
#include "qvtimestamp.hpp"

#include <climits>
#include <cstring>

namespace qvprevious {

namespace {

// Turns the text of a jansson string back into an integer code or a timeval. names_of must run
// first: it sorts a kind's list into a Names table, which reverse and parse then search through
// find_code. They share that search and differ in how they report a miss, by a fallback or by -1.
// timeval_value needs no table and reads a fixed-shape timestamp eight bytes at a time. The
// routines here keep no state between calls.
constexpr char unknown_prefix[] = "UnknownValue ";
constexpr std::size_t unknown_prefix_length = sizeof unknown_prefix - 1;
// One past the longest name the table can hold; a listed name of 80 bytes or more is left out.
constexpr std::size_t name_bound = 80;

std::uint16_t head_of(const char *text, std::size_t length)
{
    // An empty text stops here, since text[1] would lie past its NUL. A one-byte text takes the
    // NUL as its high byte; "ab" gives 0x6261.
    if (length == 0)
        return 0;
    return static_cast<std::uint16_t>(static_cast<unsigned char>(text[0]) |
                                      static_cast<unsigned char>(text[1]) << 8U);
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The number of a whole unknown-value form as strtol reads it, the low 32
// bits kept; the text scanned up to its NUL.
[[gnu::noinline]] bool read_unknown_form(const char *text, std::size_t length, int *code)
{
    if (length < unknown_prefix_length ||
        std::memcmp(text, unknown_prefix, unknown_prefix_length) != 0)
        return false;
    const char *rest = text + unknown_prefix_length;
    // The bare prefix with nothing after it counts as code 0, not as a miss.
    if (*rest == '\0') {
        *code = 0;
        return true;
    }
    while (is_space(*rest))
        ++rest;
    const char sign = *rest == '-' || *rest == '+' ? *rest : '\0';
    const char *const digits = sign != '\0' ? rest + 1 : rest;
    if (!is_digit(*digits))
        return false;
    const bool negative = sign == '-';
    const std::uint64_t limit = negative ? std::uint64_t{LONG_MAX} + 1 : std::uint64_t{LONG_MAX};
    std::uint64_t magnitude = 0;
    const char *end = digits;
    for (; is_digit(*end); ++end) {
        const auto digit = static_cast<std::uint64_t>(*end - '0');
        // Eighteen digits cannot overflow 64 bits, so the division is needed from the nineteenth
        // on. Once the magnitude reaches the limit it stays there: with a 64-bit long, twenty
        // nines end at LONG_MAX, whose low 32 bits make the code -1, while 4294967297 gives 1.
        const bool fits = end - digits < 18 || magnitude <= (limit - digit) / 10;
        magnitude = fits ? magnitude * 10 + digit : limit;
    }
    if (*end != '\0')
        return false;
    *code = static_cast<int>(static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude));
    return true;
}

// The form first, then the names of the text's length, the first two
// bytes first.
[[gnu::always_inline]] inline bool find_code(const char *text, const Names &names, int *code)
{
    const std::size_t length = strnlen(text, name_bound);
    // This comes before the length test because spaces or leading zeros can stretch an
    // unknown-value form past name_bound.
    if (read_unknown_form(text, length, code))
        return true;
    // Keeps length + 1 within start, which has name_bound + 1 entries.
    if (length >= name_bound)
        return false;
    const std::uint16_t head = head_of(text, length);
    for (std::size_t k = names.start[length]; k < names.start[length + 1]; ++k) {
        if (names.head[k] == head && std::memcmp(names.text[k], text, length) == 0) {
            *code = names.code[k];
            return true;
        }
    }
    return false;
}

}  // namespace

// Walks the list twice per length, reserved names first, and otherwise keeps the list's order, so
// the first of two equal names wins. The text pointers are borrowed: the listed strings must
// outlive the table.
Names names_of(const qvjson_name *(*list)(std::size_t *))
{
    std::size_t count = 0;
    const qvjson_name *const listed = list(&count);
    Names names;
    for (std::size_t length = 0; length < name_bound; ++length) {
        names.start.push_back(names.text.size());
        for (const unsigned reserved : {QVJSON_NAME_RESERVED, 0U}) {
            for (std::size_t i = 0; i < count; ++i) {
                if (listed[i].length == length &&
                    (listed[i].flags & QVJSON_NAME_RESERVED) == reserved) {
                    names.text.push_back(listed[i].text);
                    names.code.push_back(listed[i].code);
                    names.head.push_back(head_of(listed[i].text, length));
                }
            }
        }
    }
    // The closing entry gives the last length, 79, its upper end.
    names.start.push_back(names.text.size());
    return names;
}

[[gnu::noinline]] int reverse(const Names &names, const json_t *json, int fallback)
{
    const char *const text = json_string_value(json);
    if (text == nullptr)
        return fallback;
    int code = 0;
    // A miss and a name whose code equals the fallback look the same to the caller; parse tells
    // them apart.
    return find_code(text, names, &code) ? code : fallback;
}

[[gnu::noinline]] int parse(const Names &names, const json_t *json, int *code)
{
    const char *const text = json_string_value(json);
    if (text == nullptr || *text == '\0')
        return -1;
    int found = 0;
    if (!find_code(text, names, &found))
        return -1;
    // A caller may pass null to test the text alone; on failure *code keeps its value.
    if (code != nullptr)
        *code = found;
    return 0;
}

namespace {

using qvtimestamp::byte_at;
using qvtimestamp::digit_pairs_of;
using qvtimestamp::load_word;
using qvtimestamp::misfits;
using qvtimestamp::shape_words;
using qvtimestamp::usual_shape_length;
using qvtimestamp::word_at;
using Word = qvtimestamp::Word;

constexpr std::size_t suffix_length = 4;
constexpr std::size_t fraction_digits_max = 8;

[[gnu::always_inline]] inline long usual_fraction(const char *end, std::size_t count)
{
    // The XOR comes before the shift, so that the zero bytes shifted in count as digits 0. The
    // shift drops the characters ahead of the fraction; count must be 1 to 8, as 0 would shift by
    // the full 64 bits.
    const Word digits = (load_word(end - 8) ^ ('0' * qvtimestamp::low_bytes)) >>
                        (8 * (fraction_digits_max - count));
    if (misfits(digits, 0x76 * qvtimestamp::low_bytes) != 0)
        return -1;
    const Word pairs = digit_pairs_of(digits);
    // For ".25" the pairs are 25, 0 and 0, giving 250000. A seventh and eighth digit are cut off,
    // not rounded.
    return long{byte_at(pairs, 0)} * 10000 + long{byte_at(pairs, 2)} * 100 + byte_at(pairs, 4);
}

[[gnu::always_inline]] inline bool read_usual(const char *text, struct timeval *tv)
{
    const std::size_t length = std::strlen(text);
    // Checked before the fixed offsets are read; it also keeps the subtraction for fraction_length
    // from wrapping.
    if (length < usual_shape_length + suffix_length ||
        length > usual_shape_length + 1 + fraction_digits_max + suffix_length)
        return false;
    const char *const suffix = text + length - suffix_length;
    if (std::memcmp(suffix, " UTC", suffix_length) != 0)
        return false;
    const Word date = load_word(text + word_at[0]) ^ shape_words[0].mask;
    const Word middle = load_word(text + word_at[1]) ^ shape_words[1].mask;
    const Word clock = load_word(text + word_at[2]) ^ shape_words[2].mask;
    if ((misfits(date, shape_words[0].bias) | misfits(middle, shape_words[1].bias) |
         misfits(clock, shape_words[2].bias)) != 0)
        return false;
    const Word date_pairs = digit_pairs_of(date);
    const Word middle_pairs = digit_pairs_of(middle);
    const std::uint32_t month = byte_at(date_pairs, 5);
    // Month 0 wraps to a huge unsigned value, so one comparison refuses both 0 and 13.
    if (month - 1 >= 12)
        return false;
    long microseconds = 0;
    const std::size_t fraction_length = length - usual_shape_length - suffix_length;
    if (fraction_length != 0) {
        // A lone "." is refused, so usual_fraction gets at least one digit.
        if (fraction_length < 2 || text[usual_shape_length] != '.')
            return false;
        microseconds = usual_fraction(suffix, fraction_length - 1);
        if (microseconds < 0)
            return false;
    }
    const std::uint32_t year = byte_at(date_pairs, 0) * 100 + byte_at(date_pairs, 2);
    // Written after the last check, so a refused text leaves *tv untouched.
    tv->tv_sec = (qvcalendar::days_to_usual_month(year, month) + byte_at(middle_pairs, 0) - 1) *
                     qvcalendar::seconds_per_day +
                 std::int64_t{byte_at(middle_pairs, 3)} * 3600 +
                 std::int64_t{byte_at(middle_pairs, 6)} * 60 + byte_at(digit_pairs_of(clock), 6);
    tv->tv_usec = microseconds;
    return true;
}

}  // namespace

[[gnu::noinline]] struct timeval *timeval_value(const json_t *json, struct timeval *tv)
{
    const char *const text = json_string_value(json);
    if (tv == nullptr)
        return nullptr;
    return text != nullptr && read_usual(text, tv) ? tv : nullptr;
}

}  // namespace qvprevious
