// SPDX-License-Identifier: MIT
// The usual timestamp text, "YYYY-MM-DD hh:mm:ss", a point and one to eight
// digits or nothing, and " UTC", read eight bytes at a time.  Internal to
// the build, not installed: libqvjson's timestamp readers take the usual
// text this way and leave every other one to their general reader, and the
// tests check what it takes.
//
// Every text it takes reads as sscanf's "%04d-%02d-%02d %02d:%02d:%02d%n"
// and ".%ld%n", strcmp with " UTC" and timegm read it, and a text it
// declines is any other: a month outside 1-12, a longer fraction, any other
// character.  Each word is XOR-ed with the shape it must have, so that a
// digit becomes its value and a separator 0, then all eight bytes are
// tested at once with one add and mask, and digit pairs are combined with
// one multiply-add.  Measured against the reader that tests the 19
// characters one at a time, converts them through an array and carries the
// month by division: about half the instructions and half the time, and no
// stack-protector frame, since no array or escaping local is left
// (bench/README.md has the figures).
#ifndef QVTIMESTAMP_HPP
#define QVTIMESTAMP_HPP

#include "qvcalendar.hpp"
#include "qvdigits.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace qvtimestamp {

using qvdigits::byte_at;
using qvdigits::digit_pairs_of;
using qvdigits::load_word;
using qvdigits::low_bytes;
using qvdigits::misfits;
using qvdigits::Word;

// '0' stands for a digit.  The three words cover it at 0, 8 and 11,
// overlapping, so that none reads past the seconds.
constexpr char usual_shape[] = "0000-00-00 00:00:00";
constexpr std::size_t usual_shape_length = sizeof usual_shape - 1;
constexpr std::size_t word_at[] = {0, 8, usual_shape_length - 8};

// What a word of the shape from `at` is XOR-ed with: a digit becomes its
// value, a separator 0.
constexpr Word shape_mask(std::size_t at)
{
    Word mask = 0;
    for (std::size_t i = 0; i < 8; ++i)
        mask |= Word{static_cast<unsigned char>(usual_shape[at + i])} << (8 * i);
    return mask;
}

// What is added to it then: 0x76 where a digit's value (0-9) must stay
// below 0x80, 0x7F where a separator's 0 must.
constexpr Word shape_bias(std::size_t at)
{
    Word bias = 0;
    for (std::size_t i = 0; i < 8; ++i)
        bias |= Word{usual_shape[at + i] == '0' ? 0x76U : 0x7FU} << (8 * i);
    return bias;
}

struct ShapeWord {
    Word mask;
    Word bias;
};

constexpr ShapeWord shape_words[] = {
    {shape_mask(word_at[0]), shape_bias(word_at[0])},
    {shape_mask(word_at[1]), shape_bias(word_at[1])},
    {shape_mask(word_at[2]), shape_bias(word_at[2])},
};

constexpr std::size_t suffix_length = 4;  // " UTC"
constexpr std::size_t usual_fraction_digits_max = 8;

// The microseconds of the fraction of `length` (1 to 9) bytes that ends at
// end: a point and 1 to 8 digits; -1 for any other bytes.  The word of the
// eight bytes before end is shifted down until the first digit is its
// lowest byte; zeros come in at the top as digits 0, so the fraction is
// read as eight digits and the first six kept, which cuts the rest as the
// general reader does.  The point and the digits are tested at once.  A
// lone point (`length` 1) shifts the word by 64, taken as 0 as the
// machine takes it: the point is then among the digits, and fails.
[[gnu::always_inline]] inline long usual_fraction(const char *end, std::size_t length)
{
    const std::size_t shift = 8 * (usual_fraction_digits_max + 1 - length) % 64;
    const Word digits = (load_word(end - 8) ^ qvdigits::zeros) >> shift;
    const auto point = static_cast<unsigned char>(*(end - length) ^ '.');
    if ((misfits(digits, qvdigits::digit_bias) | point) != 0)
        return -1;
    // The first three pairs, p0 + p1 << 16 + p2 << 32: one multiply makes
    // 100 p0 + p1 at bit 16, below which p0 leaves no carry.
    const Word pairs = digit_pairs_of(digits) & 0x000000FF00FF00FF;
    const auto first_four = static_cast<std::uint16_t>((pairs * ((100U << 16U) + 1)) >> 16U);
    return long{first_four} * 100 + static_cast<long>(pairs >> 32U);
}

struct Reading {
    std::int64_t seconds;  // since 1970-01-01 00:00:00 UTC
    long microseconds;     // [0, 999999]
};

// Reads the `length` bytes at text into *reading when they are the usual
// text; false, *reading untouched, for any others.  Every byte is tested,
// so a text with a NUL among them is declined, and no byte past them is
// read.  The length may be that of the JSON string (json_string_length),
// not measured again: a text that a NUL cuts short is declined, and the
// general reader takes it as far as the NUL, as sscanf does.  Always
// inline, so that its caller keeps the reading in registers and needs no
// stack-protected frame.
[[gnu::always_inline]] inline bool read_usual(const char *text, std::size_t length,
                                              Reading *reading)
{
    if (length < usual_shape_length + suffix_length ||
        length > usual_shape_length + 1 + usual_fraction_digits_max + suffix_length)
        return false;
    const char *const suffix = text + length - suffix_length;
    if (std::memcmp(suffix, " UTC", suffix_length) != 0)
        return false;

    const Word date = load_word(text + word_at[0]) ^ shape_words[0].mask;    // YYYY-MM-
    const Word middle = load_word(text + word_at[1]) ^ shape_words[1].mask;  // DD hh:mm
    const Word clock = load_word(text + word_at[2]) ^ shape_words[2].mask;   // hh:mm:ss
    if ((misfits(date, shape_words[0].bias) | misfits(middle, shape_words[1].bias) |
         misfits(clock, shape_words[2].bias)) != 0)
        return false;
    const Word date_pairs = digit_pairs_of(date);
    const Word middle_pairs = digit_pairs_of(middle);
    const std::uint32_t month = byte_at(date_pairs, 5);
    if (month - 1 >= 12)
        return false;

    long microseconds = 0;
    const std::size_t fraction_length = length - usual_shape_length - suffix_length;
    if (fraction_length != 0) {
        microseconds = usual_fraction(suffix, fraction_length);
        if (microseconds < 0)
            return false;
    }

    const std::uint32_t year = byte_at(date_pairs, 0) * 100 + byte_at(date_pairs, 2);
    const std::int64_t day = byte_at(middle_pairs, 0);
    const std::int64_t hour = byte_at(middle_pairs, 3);
    const std::int64_t minute = byte_at(middle_pairs, 6);
    const std::int64_t second = byte_at(digit_pairs_of(clock), 6);
    reading->seconds =
        (qvcalendar::days_to_usual_month(year, month) + day - 1) * qvcalendar::seconds_per_day +
        hour * 3600 + minute * 60 + second;
    reading->microseconds = microseconds;
    return true;
}

// Why a text that the reader refused does not read, where time_t has 32
// bits: the same text with the year 2000 reads there, so only its own time,
// beyond time_t, kept it from reading; for any year of four characters reads
// where time_t has 64 bits.  The year is the reader's first field, white
// space and up to four characters of one sign and digits.  reads(text,
// length) is the reader; the text is at most `limit` bytes long.
constexpr char beyond_time_t[] =
    " is a time beyond this machine's time_t of 32 bits (1901-12-13 20:45:52 to "
    "2038-01-19 03:14:07 UTC)";

template <typename Reads> bool refused_for_time_t(const char *text, std::size_t length, Reads reads)
{
    if constexpr (sizeof(std::time_t) >= sizeof(std::int64_t)) {
        static_cast<void>(text);
        static_cast<void>(length);
        static_cast<void>(reads);
        return false;
    } else {
        constexpr std::size_t limit = 256;
        if (length > limit)
            return false;
        std::size_t start = 0;
        while (start < length &&
               (text[start] == ' ' || (text[start] >= '\t' && text[start] <= '\r')))
            ++start;
        std::size_t end = start;
        if (end < length && (text[end] == '+' || text[end] == '-'))
            ++end;
        while (end < length && end - start < 4 && text[end] >= '0' && text[end] <= '9')
            ++end;
        if (end == start || (end == start + 1 && (text[start] == '+' || text[start] == '-')))
            return false;
        char other[limit + 4];
        std::memcpy(other, text, start);
        for (std::size_t i = 0; i < 4; ++i)
            other[start + i] = "2000"[i];
        std::memcpy(other + start + 4, text + end, length - end);
        return reads(other, start + 4 + (length - end));
    }
}

}  // namespace qvtimestamp

#endif  // QVTIMESTAMP_HPP
