// SPDX-License-Identifier: MIT
// Eight or four bytes of text as one number, and decimal digits read eight
// at a time.
// Internal to the build, not installed: the timestamp reader takes the
// fields of the usual text this way (qvtimestamp.hpp), and libqvjson the
// number of an unknown-value form.
//
// A word holds the first byte of the text in its lowest byte on every
// machine.  Digits are made their values by an XOR with '0' in every byte;
// all eight bytes are then tested at once with one add and mask, and
// combined with a multiply-add per halving of their count.
#ifndef QVDIGITS_HPP
#define QVDIGITS_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qvdigits {

using Word = std::uint64_t;

constexpr Word low_bytes = 0x0101010101010101;
constexpr Word high_bits = 0x8080808080808080;
constexpr Word zeros = '0' * low_bytes;        // "00000000"
constexpr Word digit_bias = 0x76 * low_bytes;  // keeps 0-9 below 0x80, takes 10 up

// The bytes at text as a number of their size, the first in its lowest byte
// on every machine, so that the masks and shifts below hold for either byte
// order.  memcpy, as text has no alignment; the compiler makes it one load.
template <typename Unit> Unit load_unit(const char *text)
{
    Unit unit;
    std::memcpy(&unit, text, sizeof unit);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    if constexpr (sizeof unit == 8)
        unit = __builtin_bswap64(unit);
    else
        unit = __builtin_bswap32(unit);
#elif __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#  error "a byte order of neither kind"
#endif
    return unit;
}

inline Word load_word(const char *text)
{
    return load_unit<Word>(text);
}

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

// The number that eight digit values (each 0-9) make, the lowest byte the
// most significant digit: pairs, then groups of four, then all eight.
constexpr std::uint32_t eight_digits_value(Word digits)
{
    const Word pairs = digit_pairs_of(digits) & 0x00FF00FF00FF00FF;
    const Word fours = (pairs * 100 + (pairs >> 16)) & 0x0000FFFF0000FFFF;
    return static_cast<std::uint32_t>(fours * 10000 + (fours >> 32));
}

static_assert(eight_digits_value(0x0807060504030201) == 12345678);
static_assert(eight_digits_value(0x0909090909090909) == 99999999);

}  // namespace qvdigits

#endif  // QVDIGITS_HPP
