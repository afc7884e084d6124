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

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qvtimestamp {

using Word = std::uint64_t;

constexpr Word low_bytes = 0x0101010101010101;
constexpr Word high_bits = 0x8080808080808080;

// The eight bytes at text as a word, the first in its lowest byte on every
// machine, so that the masks and shifts below hold for either byte order.
// memcpy, as text has no alignment; the compiler makes it one load.
inline Word load_word(const char *text)
{
    Word word;
    std::memcpy(&word, text, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#elif __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#  error "a byte order of neither kind"
#endif
    return word;
}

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

// Nonzero unless every byte of x is at most the limit its bias sets.  A byte
// below 0x80 plus a bias below 0x80 stays below 0x100, so no carry crosses
// into the next byte; a byte of 0x80 or more fails by its own high bit,
// whatever its carry does to the others.
constexpr Word misfits(Word x, Word bias)
{
    return ((x + bias) | x) & high_bits;
}

// Byte i of a word of digit values as a two-digit number with byte i + 1:
// each byte times ten plus the next, at most 99, so no carry crosses.
constexpr Word digit_pairs_of(Word digits)
{
    return digits * 10 + (digits >> 8);
}

constexpr std::uint32_t byte_at(Word word, std::size_t i)
{
    return static_cast<std::uint32_t>(word >> (8 * i)) & 0xFFU;
}

constexpr std::size_t suffix_length = 4;  // " UTC"
constexpr std::size_t usual_fraction_digits_max = 8;

// The microseconds of the `count` (1-8) digits that end at end, or -1 where
// one is not a digit.  The word of the eight bytes before end is shifted
// down until the first digit is its lowest byte; zeros come in at the top
// as digits 0, so the fraction is read as eight digits and the first six
// kept, which cuts the rest as the general reader does.
[[gnu::always_inline]] inline long usual_fraction(const char *end, std::size_t count)
{
    const Word digits =
        (load_word(end - 8) ^ ('0' * low_bytes)) >> (8 * (usual_fraction_digits_max - count));
    if (misfits(digits, 0x76 * low_bytes) != 0)
        return -1;
    const Word pairs = digit_pairs_of(digits);
    return long{byte_at(pairs, 0)} * 10000 + long{byte_at(pairs, 2)} * 100 + byte_at(pairs, 4);
}

struct Reading {
    std::int64_t seconds;  // since 1970-01-01 00:00:00 UTC
    long microseconds;     // [0, 999999]
};

// Reads text into *reading when it is the usual text; false, *reading
// untouched, for any other.  The length is taken first, so that no byte
// past the text is read, and the text ends at its first NUL as it does for
// sscanf.  Always inline, so that its caller keeps the reading in registers
// and needs no stack-protected frame.
[[gnu::always_inline]] inline bool read_usual(const char *text, Reading *reading)
{
    const std::size_t length = std::strlen(text);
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
        if (fraction_length < 2 || text[usual_shape_length] != '.')
            return false;
        microseconds = usual_fraction(suffix, fraction_length - 1);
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

}  // namespace qvtimestamp

#endif  // QVTIMESTAMP_HPP
