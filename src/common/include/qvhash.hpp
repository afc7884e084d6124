// SPDX-License-Identifier: MIT
// The name tables of the suite's coded values, worked out at compile time:
// a perfect hash of each table's names, the checks that the names and the
// unknown-value forms are apart, the list of the names by code, and the
// reader of a text as a name or an unknown-value form.
// Internal to the build, not installed: libqvjson's converters are these
// routines on the tables of its kinds (qvjson.cpp), which turn the codes
// and texts found here into JSON strings; tests/hash_test.cpp holds them
// to brute force on tables of its own.
//
// A table is an array of names indexed by code (a null slot has none) and
// the kind's reserved codes, each with its fixed name outside the array:
//
//     constexpr const char *names[] = {"Queued", nullptr, "Done"};
//     constexpr qvhash::Reserved reserved[] = {{-1, "Unknown"}};
//     constexpr auto codes = qvhash::reserved_array(reserved);
//     constexpr auto set = qvhash::name_set(names, codes);
//     constexpr qvhash::Hash hash = qvhash::perfect_hash(set);
//     constexpr auto table = qvhash::make_name_table<hash.bits>(names, codes, set, hash);
//     static_assert(qvhash::well_formed(table) && qvhash::finds_every_name(table));
//
// and read_text(text, length, table, give) gives give() the code found for
// a text, or no_code.
#ifndef QVHASH_HPP
#define QVHASH_HPP

#include "qvdigits.hpp"
#include "qvlimits.h"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace qvhash {

// value as a To, where the two are one type on some machines and not on
// others (size_t and std::uint64_t, time_t and std::int64_t where long has
// 64 bits): -Wuseless-cast does not flag a cast in a template.
template <typename To, typename From> constexpr To narrow(From value)
{
    return static_cast<To>(value);
}

constexpr char unknown_prefix[] = QVJSON_UNKNOWN_PREFIX;
constexpr std::size_t unknown_prefix_length = sizeof unknown_prefix - 1;
static_assert(unknown_prefix_length == QVJSON_UNKNOWN_PREFIX_LENGTH);

/* ---- Conversion core ----------------------------------------------------
 * The plain routines these stand for: snprintf of the unknown-value form,
 * strtol of its number, and a strcmp scan of the kind's reserved names and
 * slots.  tests/support holds the executable model of them. */

// White space as the C library skips it in the C locale.
constexpr bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Where the digits of a number begin as the C library reads one: after a
// run of white space and one optional sign, which *sign is set to ('\0'
// for none).
[[gnu::noinline]] inline const char *skip_to_digits(const char *text, char *sign)
{
    while (is_space(*text))
        ++text;
    *sign = *text == '-' || *text == '+' ? *text : '\0';
    return *sign != '\0' ? text + 1 : text;
}

constexpr std::size_t length_of(const char *text)
{
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

// Every name is shorter than this; a text that is not cannot be a name.
constexpr std::size_t name_bound = 80;
constexpr std::uint8_t no_slot = 0xFF;

// A code that a kind reserves outside its name table, with its fixed name.
struct Reserved {
    int code;
    const char *name;
    std::size_t length = length_of(name);
};

// The reserved codes of a kind that has none.
struct NoReserved {};
constexpr NoReserved no_reserved{};

/* ---- Reading a name ------------------------------------------------------
 * A text is a name of its kind only if it is the one name that a perfect
 * hash of its length and a few of its bytes points to; one comparison of
 * that name's length confirms it.  The bytes are the kind's probes: the
 * fewest of the positions below (each within any text of length 1 or more)
 * that tell every two names of the same length apart.  The hash is the key
 * of length and probes times a multiplier, its top bits the slot; the
 * multiplier is searched at compile time until no two names share a slot.
 * Against the scan of the names of the text's length by their first two
 * bytes that it replaced, about half the instructions a name
 * (json_job_type_value of "InstantRecovery": 72 a call, jansson's included,
 * against 136; bench/README.md). */

constexpr bool same_text(const char *left, const char *right)
{
    for (; *left != '\0' && *left == *right; ++left, ++right) {
    }
    return *left == *right;
}

// The key's first byte is the length, each probe one byte above it.
constexpr std::size_t probe_count_max = 7;

// Where probe i reads a text of length n (n >= 1).
constexpr std::size_t probe_position(std::size_t i, std::size_t n)
{
    switch (i) {
    case 0: return 0;
    case 1: return n - 1;
    case 2: return n / 2;
    case 3: return n / 4;
    case 4: return n - 1 - n / 4;
    case 5: return n / 8;
    default: return n - 1 - n / 8;
    }
}

// The key of a text of length n (1 to name_bound - 1) for `probes` probes.
constexpr std::uint64_t key_of(const char *text, std::size_t n, std::size_t probes)
{
    std::uint64_t key = n;
    for (std::size_t i = 0; i < probes; ++i) {
        key |= std::uint64_t{static_cast<unsigned char>(text[probe_position(i, n)])}
               << (8 * (i + 1));
    }
    return key;
}

constexpr std::size_t slot_of(std::uint64_t key, std::uint64_t multiplier, std::size_t bits)
{
    return narrow<std::size_t>((key * multiplier) >> (64 - bits));
}

// The multipliers tried, in turn: odd numbers of the splitmix64 sequence.
constexpr std::uint64_t multiplier_candidate(std::uint64_t i)
{
    std::uint64_t z = (i + 1) * 0x9E3779B97F4A7C15U;
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9U;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBU;
    return (z ^ (z >> 31U)) | 1U;
}

constexpr std::size_t multipliers_tried = 512;
constexpr std::size_t slot_bits_max = 10;

// The first and last bytes of a text of length n (1 or more), as two
// words: its first eight and last eight bytes where it has eight; else its
// first four and last four in one word where it has four; else the bytes at
// 0, n / 2 and n - 1.  Two texts of the same length up to 16 are the same
// exactly where their ends are.  Each word has the text's first byte
// lowest, on every machine.
struct Ends {
    std::uint64_t head;
    std::uint64_t tail;
};

constexpr std::uint64_t bytes_at(const char *text, std::size_t at, std::size_t count)
{
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i)
        bytes |= std::uint64_t{static_cast<unsigned char>(text[at + i])} << (8 * i);
    return bytes;
}

constexpr Ends ends_of_name(const char *text, std::size_t n)
{
    if (n >= 8)
        return {bytes_at(text, 0, 8), bytes_at(text, n - 8, 8)};
    if (n >= 4)
        return {bytes_at(text, 0, 4) | bytes_at(text, n - 4, 4) << 32U, 0};
    return {bytes_at(text, 0, 1) | bytes_at(text, n / 2, 1) << 8U | bytes_at(text, n - 1, 1) << 16U,
            0};
}

// The same, read from a text at run time.
[[gnu::always_inline]] inline Ends ends_of(const char *text, std::size_t n)
{
    using qvdigits::load_unit;
    if (n >= 8)
        return {load_unit<std::uint64_t>(text), load_unit<std::uint64_t>(text + n - 8)};
    if (n >= 4) {
        return {load_unit<std::uint32_t>(text) |
                    std::uint64_t{load_unit<std::uint32_t>(text + n - 4)} << 32U,
                0};
    }
    // As ends_of_name, written out: calling it here lengthens the path of
    // every name.
    return {bytes_at(text, 0, 1) | bytes_at(text, n / 2, 1) << 8U | bytes_at(text, n - 1, 1) << 16U,
            0};
}

// A name the lookup can find, with its key and its ends; entry 0 of a table
// is none, with a key no text has.
struct Entry {
    std::uint64_t key;
    Ends ends;
    const char *text;
    int code;
};

// Every name of a kind in the order it is read: its reserved names, then
// its named slots; of two equal texts only the first, which is the one a
// scan in this order finds.  Empty names are left to the table's `empty`,
// since no probe reads an empty text.
template <std::size_t capacity> struct NameSet {
    Entry entry[capacity + 1] = {};  // from 1
    std::size_t count = 0;
    bool has_empty = false;
    int empty = 0;  // the code of the first empty name
    std::size_t longest = 0;
    std::size_t probes = 0;

    constexpr void add(const char *text, int code)
    {
        const std::size_t length = length_of(text);
        if (length == 0) {
            if (!has_empty)
                empty = code;
            has_empty = true;
            return;
        }
        for (std::size_t k = 1; k <= count; ++k) {
            if (same_text(entry[k].text, text))
                return;
        }
        entry[++count] = {0, ends_of_name(text, length), text, code};
        longest = length > longest ? length : longest;
    }

    // Whether `probes` probes give every name a key of its own.
    constexpr bool keys_differ(std::size_t probe_count) const
    {
        for (std::size_t k = 1; k <= count; ++k) {
            for (std::size_t j = 1; j < k; ++j) {
                if (key_of(entry[k].text, length_of(entry[k].text), probe_count) ==
                    key_of(entry[j].text, length_of(entry[j].text), probe_count))
                    return false;
            }
        }
        return true;
    }

    // Whether the multiplier gives every name a slot of its own.  The slots
    // taken are bits of words, few to clear for each multiplier tried.
    constexpr bool perfect(std::uint64_t multiplier, std::size_t bits) const
    {
        std::uint64_t taken[(std::size_t{1} << slot_bits_max) / 64] = {};
        for (std::size_t k = 1; k <= count; ++k) {
            const std::size_t slot = slot_of(entry[k].key, multiplier, bits);
            const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
            if ((taken[slot / 64] & bit) != 0)
                return false;
            taken[slot / 64] |= bit;
        }
        return true;
    }
};

// A perfect hash of a kind's names: its table size and multiplier; bits 0
// where none was found.
struct Hash {
    std::size_t bits = 0;
    std::uint64_t multiplier = 0;
};

template <std::size_t count, std::size_t reserved_count>
constexpr NameSet<count + reserved_count>
name_set(const char *const (&names)[count], const std::array<Reserved, reserved_count> &reserved)
{
    NameSet<count + reserved_count> set;
    for (const Reserved &entry : reserved)
        set.add(entry.name, entry.code);
    for (std::size_t i = 0; i < count; ++i) {
        if (names[i] != nullptr)
            set.add(names[i], static_cast<int>(i));
    }
    while (set.probes < probe_count_max && !set.keys_differ(set.probes))
        ++set.probes;
    for (std::size_t k = 1; k <= set.count; ++k)
        set.entry[k].key = key_of(set.entry[k].text, length_of(set.entry[k].text), set.probes);
    return set;
}

// The smallest table, from one with a slot for every name, and the first
// multiplier that makes the hash perfect there.
template <std::size_t capacity> constexpr Hash perfect_hash(const NameSet<capacity> &set)
{
    std::size_t bits = 1;
    while ((std::size_t{1} << bits) < set.count)
        ++bits;
    for (; bits <= slot_bits_max; ++bits) {
        for (std::uint64_t i = 0; i < multipliers_tried; ++i) {
            if (set.perfect(multiplier_candidate(i), bits))
                return {bits, multiplier_candidate(i)};
        }
    }
    return {};
}

// A name table with what the converters need to know of it, worked out at
// compile time.  Forward, the kind's reserved codes and the length of every
// slot.  Reverse, the names with their keys, and the slots of the hash,
// each holding the index of its name or 0.
template <std::size_t slots, std::size_t reserves, std::size_t bits> struct NameTable {
    static constexpr std::size_t slot_count = slots;
    static constexpr std::size_t reserved_count = reserves;
    static constexpr std::size_t slot_bits = bits;
    static_assert(slot_count + reserved_count < no_slot);
    const char *const *names;
    std::array<Reserved, reserved_count> reserved;
    std::uint8_t length[slot_count] = {};  // no_slot for a null slot
    NameSet<slot_count + reserved_count> set = {};
    std::uint64_t multiplier = 0;
    std::uint8_t slot[std::size_t{1} << bits] = {};
};

// The table of a kind's names, from their set and its perfect hash, each
// worked out once.
template <std::size_t bits, std::size_t count, std::size_t reserved_count>
constexpr NameTable<count, reserved_count, bits>
make_name_table(const char *const (&names)[count],
                const std::array<Reserved, reserved_count> &reserved,
                const NameSet<count + reserved_count> &set, const Hash &hash)
{
    static_assert(bits != 0, "qvhash.hpp: no perfect hash of the names of a kind: raise "
                             "multipliers_tried or slot_bits_max");
    NameTable<count, reserved_count, bits> table{names, reserved};
    for (std::size_t i = 0; i < count; ++i) {
        table.length[i] =
            names[i] == nullptr ? no_slot : static_cast<std::uint8_t>(length_of(names[i]));
    }
    table.set = set;
    table.multiplier = hash.multiplier;
    for (std::size_t k = 1; k <= table.set.count; ++k) {
        table.slot[slot_of(table.set.entry[k].key, hash.multiplier, bits)] =
            static_cast<std::uint8_t>(k);
    }
    return table;
}

// The reserved codes as an array, whatever form the kind's line gives them in.
template <std::size_t reserved_count, std::size_t... index>
constexpr std::array<Reserved, reserved_count>
reserved_array(const Reserved (&reserved)[reserved_count], std::index_sequence<index...>)
{
    return {{reserved[index]...}};
}

constexpr std::array<Reserved, 0> reserved_array(NoReserved)
{
    return {};
}

template <std::size_t reserved_count>
constexpr std::array<Reserved, reserved_count>
reserved_array(const Reserved (&reserved)[reserved_count])
{
    return reserved_array(reserved, std::make_index_sequence<reserved_count>());
}

// A name that may go to jansson unchecked: ASCII.
constexpr bool is_ascii_name(const char *name)
{
    for (; *name != '\0'; ++name) {
        if (static_cast<unsigned char>(*name) >= 0x80)
            return false;
    }
    return true;
}

// Whether text begins as an unknown-value form.
constexpr bool begins_unknown_form(const char *text)
{
    std::size_t same = 0;
    while (same < unknown_prefix_length && text[same] == unknown_prefix[same])
        ++same;
    return same == unknown_prefix_length;
}

// Whether text is the unknown-value form of code, as unknown_form writes it.
constexpr bool is_unknown_form_of(const char *text, int code)
{
    if (!begins_unknown_form(text))
        return false;
    const char *rest = text + unknown_prefix_length;
    char digits[10] = {};  // from the last
    std::size_t count = 0;
    unsigned magnitude = code < 0 ? 0U - static_cast<unsigned>(code) : static_cast<unsigned>(code);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (code < 0 && *rest++ != '-')
        return false;
    while (count > 0) {
        if (*rest++ != digits[--count])
            return false;
    }
    return *rest == '\0';
}

// Every name of the table is ASCII and shorter than name_bound, so that
// its length fits the key's byte; no reserved name begins as an
// unknown-value form, and no slot's name does either but the form of the
// slot's own code, which reads back as that code.  So the forms and the
// names are apart, and the order in which the reverse lookup tries them
// does not change what it reads.
template <typename Table> constexpr bool well_formed(const Table &table)
{
    for (std::size_t k = 1; k <= table.set.count; ++k) {
        if (!is_ascii_name(table.set.entry[k].text) ||
            length_of(table.set.entry[k].text) >= name_bound)
            return false;
    }
    for (const Reserved &entry : table.reserved) {
        if (begins_unknown_form(entry.name))
            return false;
    }
    for (std::size_t i = 0; i < Table::slot_count; ++i) {
        if (table.length[i] != no_slot && begins_unknown_form(table.names[i]) &&
            !is_unknown_form_of(table.names[i], static_cast<int>(i)))
            return false;
    }
    return true;
}

// The code that a scan of the names in reading order (reserved names, then
// slots) finds for a name, the first equal one.
template <typename Table> constexpr int scanned_code(const Table &table, const char *text)
{
    for (const Reserved &entry : table.reserved) {
        if (same_text(entry.name, text))
            return entry.code;
    }
    std::size_t i = 0;
    while (table.names[i] == nullptr || !same_text(table.names[i], text))
        ++i;
    return static_cast<int>(i);
}

// Whether the hash takes every name of the table, reserved and slot, to
// itself with the code that the scan finds; so no two names share a slot,
// and the one comparison at the slot decides.
template <typename Table> constexpr bool finds_every_name(const Table &table)
{
    const auto found = [&table](const char *text) {
        const std::size_t length = length_of(text);
        if (length == 0)
            return table.set.has_empty && table.set.empty == scanned_code(table, text);
        const std::uint64_t key = key_of(text, length, table.set.probes);
        const Entry &entry =
            table.set.entry[table.slot[slot_of(key, table.multiplier, Table::slot_bits)]];
        return length <= table.set.longest && entry.key == key && same_text(entry.text, text) &&
               entry.code == scanned_code(table, text);
    };
    for (const Reserved &entry : table.reserved) {
        if (!found(entry.name))
            return false;
    }
    for (std::size_t i = 0; i < Table::slot_count; ++i) {
        if (table.names[i] != nullptr && !found(table.names[i]))
            return false;
    }
    return true;
}

/* ---- The names of a kind, listed -----------------------------------------
 * What json_<kind>_names returns: every code with a name, in order of code,
 * as a static array built at compile time from the same table and reserved
 * codes that the converters use, so that the list cannot differ from what
 * they write and read. */

// Whether slot i has a name of its own: neither null nor empty (the
// forward converter writes no such slot), and not the unknown-value form of
// its code, which is what the code is written as without a name.
template <typename Table> constexpr bool slot_is_named(const Table &table, std::size_t i)
{
    return table.length[i] != no_slot && table.length[i] != 0 &&
           !is_unknown_form_of(table.names[i], static_cast<int>(i));
}

template <typename Table> constexpr std::size_t listed_count(const Table &table)
{
    std::size_t listed = Table::reserved_count;
    for (std::size_t i = 0; i < Table::slot_count; ++i)
        listed += slot_is_named(table, i) ? 1U : 0U;
    return listed;
}

// The reserved names and the named slots, sorted by code, and after them
// the entry whose text is NULL.
//
// Item is the caller's entry, {text, length, code, flags} in that order;
// `reserved_flag` its flags for a reserved name, 0 those of the others.
template <typename Item, std::size_t listed, typename Table>
constexpr std::array<Item, listed + 1> name_list(const Table &table, unsigned reserved_flag)
{
    std::array<Item, listed + 1> list = {};
    std::size_t placed = 0;
    for (const Reserved &entry : table.reserved)
        list[placed++] = {entry.name, entry.length, entry.code, reserved_flag};
    for (std::size_t i = 0; i < Table::slot_count; ++i) {
        if (slot_is_named(table, i))
            list[placed++] = {table.names[i], table.length[i], static_cast<int>(i), 0};
    }
    for (std::size_t i = 1; i < listed; ++i) {
        for (std::size_t j = i; j > 0 && list[j - 1].code > list[j].code; --j) {
            const Item before = list[j - 1];
            list[j - 1] = list[j];
            list[j] = before;
        }
    }
    list[listed] = {nullptr, 0, 0, 0};
    return list;
}

// Each code and each text once, so that every entry reads back as its own
// code: a reserved code that the table names too, or a name given to two
// codes, would be written one way and read another.
template <typename Item, std::size_t size>
constexpr bool listed_once(const std::array<Item, size> &list)
{
    for (std::size_t i = 0; i + 1 < size; ++i) {
        if (i > 0 && list[i - 1].code == list[i].code)
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (same_text(list[i].text, list[j].text))
                return false;
        }
    }
    return true;
}

// "00" to "99", so that two digits take one store: half the divisions and
// stores of writing one digit at a time.
struct DigitPairs {
    char text[200];
};

constexpr DigitPairs digit_pairs = [] {
    DigitPairs pairs = {};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs.text[2 * i] = static_cast<char>('0' + i / 10);
        pairs.text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// The most bytes of an unknown-value form: "-2147483648" has 11 characters.
constexpr std::size_t unknown_form_size = unknown_prefix_length + 11;

// The unknown-value form of code, as snprintf's "UnknownValue %d" writes
// it, into the unknown_form_size bytes that end at end, without a NUL:
// the digits from the last, two at a time, then the sign and the prefix in
// front of them.  Where the form begins.
[[gnu::always_inline]] inline char *write_unknown_form(int code, char *end)
{
    char *text = end;
    unsigned magnitude = code < 0 ? 0U - static_cast<unsigned>(code) : static_cast<unsigned>(code);
    for (; magnitude >= 100; magnitude /= 100) {
        text -= 2;
        std::memcpy(text, digit_pairs.text + std::size_t{2} * (magnitude % 100), 2);
    }
    if (magnitude >= 10) {
        text -= 2;
        std::memcpy(text, digit_pairs.text + std::size_t{2} * magnitude, 2);
    } else {
        *--text = static_cast<char>('0' + magnitude);
    }
    if (code < 0)
        *--text = '-';
    text -= unknown_prefix_length;
    std::memcpy(text, unknown_prefix, unknown_prefix_length);
    return text;
}

// What a reader finds for a text: its code, or no_code where it does not
// know the text.
using Code = std::int64_t;
constexpr Code no_code = Code{INT_MIN} - 1;

// The code of a whole unknown-value form, as strtol(rest, &end, 10) reads
// the rest after the prefix when end reaches the end of the text with a
// 64-bit long, whatever the width of long here: white space, one sign and
// digits, and nothing after them; a number beyond 64 bits is clamped to
// INT64_MAX or INT64_MIN, and only its low 32 bits are kept.
// An empty rest also ends there, as 0.  no_code for any other text.  The
// text is scanned up to its NUL; `length` only tells whether the prefix
// fits, the bytes known to be there.
[[gnu::noinline]] inline Code read_unknown_form(const char *text, std::size_t length)
{
    if (length < unknown_prefix_length ||
        std::memcmp(text, unknown_prefix, unknown_prefix_length) != 0)
        return no_code;
    const char *const rest = text + unknown_prefix_length;
    if (*rest == '\0')
        return 0;
    char sign = '\0';
    const char *const digits = skip_to_digits(rest, &sign);
    // Without a digit strtol consumes nothing, and the rest is not empty.
    if (!is_digit(*digits))
        return no_code;
    // Eighteen digits always fit; past them the magnitude is clamped.
    const bool negative = sign == '-';
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::uint64_t limit = negative ? max + 1 : max;
    std::uint64_t magnitude = 0;
    const char *end = digits;
    for (; is_digit(*end); ++end) {
        const auto digit = static_cast<std::uint64_t>(*end - '0');
        const bool fits = end - digits < std::numeric_limits<std::int64_t>::digits10 ||
                          magnitude <= (limit - digit) / 10;
        magnitude = fits ? magnitude * 10 + digit : limit;
    }
    if (*end != '\0')
        return no_code;
    return static_cast<int>(static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude));
}

// The number of the `count` (1 to 8) digits that end at end, the bytes
// before them in the same word taken as zeros; -1 where one of the digits
// is none.
[[gnu::always_inline]] inline std::int64_t digits_value(const char *end, std::size_t count)
{
    using qvdigits::Word;
    const Word digits =
        (qvdigits::load_word(end - 8) ^ qvdigits::zeros) & ~Word{0} << (8 * (8 - count) % 64);
    if (qvdigits::misfits(digits, qvdigits::digit_bias) != 0)
        return -1;
    return qvdigits::eight_digits_value(digits);
}

// Where the digits of an unknown-value form in the shape unknown_form
// writes it would stand: after "UnknownValue " and an optional '-', up to
// the end of the text of `length` bytes (at least the prefix, which the
// caller has matched).
struct WrittenDigits {
    bool negative;
    std::size_t count;
};

[[gnu::always_inline]] inline WrittenDigits written_digits(const char *text, std::size_t length)
{
    const bool negative = text[unknown_prefix_length] == '-';
    return {negative, length - unknown_prefix_length - (negative ? 1U : 0U)};
}

// Whether the bytes from 8 up to `length` - 8 of two texts of that length,
// more than 16, are the same: the part that their ends leave.
[[gnu::always_inline]] inline bool same_middle(const char *left, const char *right,
                                               std::size_t length)
{
    using Word = std::uint64_t;
    Word differ = 0;
    for (std::size_t at = sizeof(Word); at < length - sizeof(Word); at += sizeof(Word))
        differ |= qvdigits::load_unit<Word>(left + at) ^ qvdigits::load_unit<Word>(right + at);
    return differ == 0;
}

// The code of the name of the table that a text of `length` bytes (up to
// its first NUL) is: that of the one name that the hash of its key points
// to, where that name is the text; no_code for any other.  The length is
// tested first, so that the probes read within the text and the comparison
// within the name.
template <typename Table>
[[gnu::always_inline]] inline Code find_name(const char *text, std::size_t length,
                                             const Table &table)
{
    if (length - 1 >= table.set.longest)
        return no_code;
    const std::uint64_t key = key_of(text, length, table.set.probes);
    const Entry &entry =
        table.set.entry[table.slot[slot_of(key, table.multiplier, Table::slot_bits)]];
    if (entry.key != key)
        return no_code;
    const Ends ends = ends_of(text, length);
    if (((ends.head ^ entry.ends.head) | (ends.tail ^ entry.ends.tail)) != 0 ||
        (length > 16 && !same_middle(entry.text, text, length)))
        return no_code;
    return entry.code;
}

// Whether a NUL is among the `length` (at least 1) bytes at text: each
// word of them tested at once, the last ending at the last byte.
[[gnu::always_inline]] inline bool has_nul(const char *text, std::size_t length)
{
    using qvdigits::high_bits;
    using qvdigits::low_bytes;
    using Word = std::uint64_t;
    const auto zero_bytes = [](Word word) { return (word - low_bytes) & ~word & high_bits; };
    if (length < sizeof(Word)) {
        const Ends ends = ends_of(text, length);
        // The ends of a text of 1 to 7 bytes hold every byte; the bytes
        // above them are made nonzero.
        const Word filled = length >= 4 ? Word{0} : Word{0xFFFFFFFFFF} << 24U;
        return zero_bytes(ends.head | filled) != 0;
    }
    Word zeros = 0;
    for (std::size_t at = 0; at + sizeof(Word) < length; at += sizeof(Word))
        zeros |= zero_bytes(qvdigits::load_unit<Word>(text + at));
    return (zeros | zero_bytes(qvdigits::load_unit<Word>(text + length - sizeof(Word)))) != 0;
}

// Whether a text of `length` bytes may be an unknown-value form: as long
// as the prefix at least, and its first byte.  The one test made before the
// names are looked up.
constexpr bool may_be_form(const char *text, std::size_t length)
{
    return length >= unknown_prefix_length && text[0] == unknown_prefix[0];
}

// The readers read a text in steps, each but the first a function of its
// own that ends with the next step or the result:
//
// read_text   A text that may_be_form goes to form_step; any other is
//             looked up as a name, and goes to other_step where it is none.
// form_step   A text that begins with the prefix and has 1 to 8 digits
//             after it and an optional '-' is read as unknown_form writes
//             the form, 8 digits at a time, to the end; one with more goes
//             to long_form_step, any other that begins so to strtol_step,
//             and any other text to name_step.
// long_form_step  The same for 9 to 16 digits, else strtol_step.
// strtol_step  read_unknown_form: the form as strtol reads it, whatever it
//             is.
// name_step   The text is looked up as a name, and goes to other_step where
//             it is none.
// other_step  The empty text is the empty name where the kind has one; a
//             text of up to 16 bytes with no NUL before the end of its JSON
//             string is not known (has_nul), and any other goes to
//             cut_step.  strlen takes a longer text in half the
//             instructions of has_nul.
// cut_step    The text as far as its first NUL, where that comes before the
//             end of its JSON string, is looked up as a name; any other is
//             not known.  That part is no unknown-value form: a text that
//             begins as one went to form_step, which reads it up to its NUL.
//
// What the scan in the kind's order finds (reserved names, then the form,
// then the slots, each text taken up to its first NUL as strcmp takes it)
// is what this finds, since the forms and the names are apart (well_formed).
// The empty text is read only where the kind has an empty name, although
// search_string_table never writes it.  The path of a name saves no more
// registers than its two calls into jansson need, and those of a written
// form and of a short text that is not known none.  `give` makes the
// result of the reader from the code found, or no_code.

template <typename Table, typename Give>
[[gnu::noinline]] int cut_step(const char *text, std::size_t length, const Table &table, Give give)
{
    const std::size_t cut = std::strlen(text);
    return give(cut == length ? no_code : find_name(text, cut, table));
}

template <typename Table, typename Give>
[[gnu::noinline]] int other_step(const char *text, std::size_t length, const Table &table,
                                 Give give)
{
    if (text[0] == '\0')
        return give(table.set.has_empty ? table.set.empty : no_code);
    if (length > 2 * sizeof(std::uint64_t) || has_nul(text, length))
        return cut_step(text, length, table, give);
    return give(no_code);
}

// The text looked up as a name, and other_step where it is none: the body
// of name_step, and the end of read_text.
template <typename Table, typename Give>
[[gnu::always_inline]] inline int name_then_other(const char *text, std::size_t length,
                                                  const Table &table, Give give)
{
    const Code name = find_name(text, length, table);
    if (name == no_code)
        return other_step(text, length, table, give);
    return give(name);
}

template <typename Table, typename Give>
[[gnu::noinline]] int name_step(const char *text, std::size_t length, const Table &table, Give give)
{
    return name_then_other(text, length, table, give);
}

template <typename Give>
[[gnu::noinline]] int strtol_step(const char *text, std::size_t length, Give give)
{
    return give(read_unknown_form(text, length));
}

template <typename Give>
[[gnu::noinline]] int long_form_step(const char *text, std::size_t length, Give give)
{
    // 9 to 16 digits: no clamping, and the low 32 bits of the number.
    const WrittenDigits written = written_digits(text, length);
    if (written.count - 9 >= 8)
        return strtol_step(text, length, give);
    const char *const end = text + length;
    const std::int64_t low = digits_value(end, 8);
    const std::int64_t high = digits_value(end - 8, written.count - 8);
    if (low < 0 || high < 0)
        return strtol_step(text, length, give);
    const auto magnitude = static_cast<std::uint64_t>(high * 100000000 + low);
    return give(
        static_cast<int>(static_cast<std::uint32_t>(written.negative ? 0 - magnitude : magnitude)));
}

template <typename Table, typename Give>
[[gnu::noinline]] int form_step(const char *text, std::size_t length, const Table &table, Give give)
{
    if (std::memcmp(text, unknown_prefix, unknown_prefix_length) != 0)
        return name_step(text, length, table, give);
    const WrittenDigits written = written_digits(text, length);
    if (written.count - 1 >= 8)
        return long_form_step(text, length, give);
    const std::int64_t value = digits_value(text + length, written.count);
    if (value < 0)
        return strtol_step(text, length, give);
    return give(written.negative ? -value : value);
}

// The first step of a reader.
template <typename Table, typename Give>
[[gnu::always_inline]] inline int read_text(const char *text, std::size_t length,
                                            const Table &table, Give give)
{
    if (may_be_form(text, length))
        return form_step(text, length, table, give);
    return name_then_other(text, length, table, give);
}

}  // namespace qvhash

#endif
