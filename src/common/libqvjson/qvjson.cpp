// SPDX-License-Identifier: MIT
// The suite's coded values and times as jansson JSON strings.  What each
// function does is stated in qvjson.h; this file says how, and why so.
//
// Table-driven converters share their core routines: search_string_table
// turns a code into its name or its unknown-value form, read_text a text
// back into a code, for the reverse converters and the readers that report
// failure.  Every text is built on the stack or is a static name, and
// jansson copies it, so nothing here allocates, keeps state or locks.
//
// The converters are called on every field of every record, so each step
// that the C library would do generally is done here for the one case at
// hand: names carry their lengths from compile time, numbers are written and
// read by hand, and the calendar is integer arithmetic.  Each such fast path
// says which C library call it stands for and why it is worth its code; the
// measured figures are in bench/README.md, and the tests compare each path
// with the calls it stands for.
//
// The kinds come from the registry qvjson_kinds.h: this file holds the
// core, the name tables with the library's list of them by kind, and one
// definition of the converters that the registry expands for every kind.
#include "qvjson.h"

#include "qvbase.h"
#include "qvcalendar.hpp"
#include "qvdigits.hpp"
#include "qvjson_kinds.h"
#include "qvtimestamp.hpp"

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

static_assert(JANSSON_VERSION_HEX >= 0x020700, "json_stringn_nocheck needs jansson 2.7");

namespace {

constexpr char unknown_prefix[] = "UnknownValue ";
constexpr std::size_t unknown_prefix_length = sizeof unknown_prefix - 1;
static_assert(unknown_prefix_length == 13);

// The most bytes of text the library makes; longer messages are cut.
constexpr std::size_t text_size = 1024;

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
const char *skip_to_digits(const char *text, char *sign)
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
    return (key * multiplier) >> (64 - bits);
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
    static_assert(bits != 0, "qvjson.cpp: no perfect hash of the names of a kind: raise "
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
template <std::size_t listed, typename Table>
constexpr std::array<qvjson_name, listed + 1> name_list(const Table &table)
{
    std::array<qvjson_name, listed + 1> list = {};
    std::size_t placed = 0;
    for (const Reserved &entry : table.reserved)
        list[placed++] = {entry.name, entry.length, entry.code, QVJSON_NAME_RESERVED};
    for (std::size_t i = 0; i < Table::slot_count; ++i) {
        if (slot_is_named(table, i))
            list[placed++] = {table.names[i], table.length[i], static_cast<int>(i), 0};
    }
    for (std::size_t i = 1; i < listed; ++i) {
        for (std::size_t j = i; j > 0 && list[j - 1].code > list[j].code; --j) {
            const qvjson_name before = list[j - 1];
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
template <std::size_t size> constexpr bool listed_once(const std::array<qvjson_name, size> &list)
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

// A new JSON string of length bytes of text that are known to be UTF-8 (the
// static ASCII names and the texts written here): the value json_string
// makes of them, without measuring and checking them again.
json_t *ascii_string(const char *text, std::size_t length)
{
    return json_stringn_nocheck(text, length);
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

// The unknown-value form of code, as snprintf's "UnknownValue %d" writes
// it: the digits from the last, two at a time, then the sign and the prefix
// in front of them.
json_t *unknown_form(int code)
{
    char buffer[unknown_prefix_length + 11];  // "-2147483648" has 11 characters
    char *const end = buffer + sizeof buffer;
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
    return ascii_string(text, static_cast<std::size_t>(end - text));
}

// The JSON string of a code: its reserved name, else its slot's name where
// the slot is neither null nor empty, else the unknown-value form.
template <typename Table> json_t *search_string_table(int code, const Table &table)
{
    for (const Reserved &entry : table.reserved) {
        if (entry.code == code)
            return ascii_string(entry.name, entry.length);
    }
    if (code >= 0 && static_cast<std::size_t>(code) < Table::slot_count) {
        const std::uint8_t length = table.length[code];
        if (length != 0 && length != no_slot)
            return ascii_string(table.names[code], length);
    }
    return unknown_form(code);
}

// What a reader finds for a text: its code, or no_code where it does not
// know the text.
using Code = std::int64_t;
constexpr Code no_code = Code{INT_MIN} - 1;

// The code of a whole unknown-value form, as strtol(rest, &end, 10) reads
// the rest after the prefix when end reaches the end of the text: white
// space, one sign and digits, and nothing after them; a number beyond long
// is clamped to LONG_MAX or LONG_MIN, and only its low 32 bits are kept.
// An empty rest also ends there, as 0.  no_code for any other text.  The
// text is scanned up to its NUL; `length` only tells whether the prefix
// fits, the bytes known to be there.
Code read_unknown_form(const char *text, std::size_t length)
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
    // As many digits as long's digits10 always fit (18 where long has 64
    // bits); past them the magnitude is clamped.
    const bool negative = sign == '-';
    const std::uint64_t limit = negative ? std::uint64_t{LONG_MAX} + 1 : std::uint64_t{LONG_MAX};
    std::uint64_t magnitude = 0;
    const char *end = digits;
    for (; is_digit(*end); ++end) {
        const auto digit = static_cast<std::uint64_t>(*end - '0');
        const bool fits =
            end - digits < std::numeric_limits<long>::digits10 || magnitude <= (limit - digit) / 10;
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

// What a reader gives for the code that it found.
struct Reverse {
    int fallback;

    int operator()(Code code) const { return code != no_code ? static_cast<int>(code) : fallback; }
};

struct Parse {
    int *code;

    int operator()(Code found) const
    {
        if (found == no_code)
            return -1;
        if (code != nullptr)
            *code = static_cast<int>(found);
        return 0;
    }
};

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
    // 9 to 16 digits: no clamping where long holds them, and the low 32 bits
    // of the number; where it does not, strtol's clamping.
    if constexpr (LONG_MAX < 9999999999999999)
        return strtol_step(text, length, give);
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

// The code of a JSON string as the steps above read it; fallback for any
// other text, also for a value that is no string.
template <typename Table>
[[gnu::always_inline]] inline int reverse_search_string_table(const json_t *json,
                                                              const Table &table, int fallback)
{
    const char *const text = json_string_value(json);
    if (text == nullptr)
        return fallback;
    return read_text(text, json_string_length(json), table, Reverse{fallback});
}

// 0 with the code in *code (where code is not null) for a JSON string that
// the steps above read, -1 for anything else, *code untouched.  The empty
// text is refused: the only slot it matches is an empty one, which is no
// name.
template <typename Table>
[[gnu::always_inline]] inline int parse_string_table(const json_t *json, const Table &table,
                                                     int *code)
{
    const char *const text = json_string_value(json);
    if (text == nullptr || *text == '\0')
        return -1;
    return read_text(text, json_string_length(json), table, Parse{code});
}

}  // namespace

/* ---- Plain enumerations ------------------------------------------------ */

// Policy (class) types, indexed by code; also exported as data.
constexpr const char *qvjson_CTScstra[] = {
    "Standard",                 // 0
    "Proxy",                    // 1
    "Non-Standard",             // 2
    "Apollo-wbak",              // 3
    "Oracle",                   // 4
    "Any",                      // 5
    "Informix-On-BAR",          // 6
    "Sybase",                   // 7
    "MS-SharePoint",            // 8
    "MS-Windows-NT",            // 9
    "NetWare",                  // 10
    "DataTools-SQL-BackTrack",  // 11
    "Auspex-FastBackup",        // 12
    "MS-Windows",               // 13
    "OS/2",                     // 14
    "MS-SQL-Server",            // 15
    "MS-Exchange-Server",       // 16
    "SAP",                      // 17
    "DB2",                      // 18
    "NDMP",                     // 19
    "Tarnwick",                 // 20
    "Split-Mirror",             // 21
    "AFS",                      // 22
    "DFS",                      // 23
    "DataStore",                // 24
    "Lotus-Notes",              // 25
    "Teradata",                 // 26
    "OpenVMS",                  // 27
    "MPE/iX",                   // 28
    "Tarnwick-Windows",         // 29
    "Vault",                    // 30
    "TK-MS-SQL-Server",         // 31
    "TK-MS-Exchange-Server",    // 32
    "Macintosh",                // 33
    "Disk Staging",             // 34
    "QVS-Catalog",              // 35
    "Generic",                  // 36
    "CMS-Database",             // 37
    "Lumastor-Export",          // 38
    "Tessaroon",                // 39
    "VMware",                   // 40
    "Hyper-V",                  // 41
    "QVS-SearchServer",         // 42
    "Unknown Class Type",       // 43
    nullptr,                    // 44
};
static_assert(std::size(qvjson_CTScstra) == QVJSON_CTSCSTRA_COUNT);

namespace {

constexpr const char *schedule_type_table[] = {
    "Full Backup",                      // 0
    "Differential Incremental Backup",  // 1
    "User Backup",                      // 2
    "User Archive",                     // 3
    "Cumulative Incremental Backup",    // 4
    "Transaction Log Backup",           // 5
    "UNUSED3",                          // 6
    "UNUSED2",                          // 7
    "UNUSED1",                          // 8
    "ANY",                              // 9
    "SCHED",                            // 10
    "USER",                             // 11
    "NOT_ARCHIVE",                      // 12
};
static_assert(std::size(schedule_type_table) == 13);

constexpr const char *job_type_table[] = {
    "Backup",                     // 0
    "Archive",                    // 1
    "Restore",                    // 2
    "Verify",                     // 3
    "Duplicate",                  // 4
    "Import",                     // 5
    "DBBackup",                   // 6
    "Vault",                      // 7
    "Label",                      // 8
    "Erase",                      // 9
    "Tpreq",                      // 10
    "Tpclean",                    // 11
    "Tpformat",                   // 12
    "Vmphysinv",                  // 13
    "Dqts",                       // 14
    "DBRecover",                  // 15
    "MContents",                  // 16
    "Imagedelete",                // 17
    "Patchwave",                  // 18
    "Generic",                    // 19
    "Replicate",                  // 20
    "ReplicaImport",              // 21
    "SnapDupe",                   // 22
    "SnapReplicate",              // 23
    "SnapImport",                 // 24
    "AppStateCapture",            // 25
    "Indexing",                   // 26
    "IndexCleanup",               // 27
    "Snapshot",                   // 28
    "SnapIndex",                  // 29
    "ActivateInstantRecovery",    // 30
    "DeactivateInstantRecovery",  // 31
    "ReactivateInstantRecovery",  // 32
    "StopInstantRecovery",        // 33
    "InstantRecovery",            // 34
};
static_assert(std::size(job_type_table) == 35);

constexpr const char *job_subtype_table[] = {
    "BackupImmediate",  // 0
    "BackupScheduled",  // 1
    "Userbackup",       // 2
    "EraseQuick",       // 3
    "EraseLong",        // 4
    "DBBackupStaging",  // 5
    "DBBackupCold",     // 6
};
static_assert(std::size(job_subtype_table) == 7);

constexpr const char *job_datamovement_table[] = {
    "Standard",                    // 0
    "InstantRecoveryDisk",         // 1
    "InstantRecoveryDiskAndTape",  // 2
    "Synthetic",                   // 3
    "DiskStaging",                 // 4
    "Snapshot",                    // 5
};
static_assert(std::size(job_datamovement_table) == 6);

constexpr const char *job_transport_table[] = {
    "LAN",    // 0
    "Fibre",  // 1
};
static_assert(std::size(job_transport_table) == 2);

// Slot 0 is the unknown-value form of code 0 itself, so 0 still round-trips.
constexpr const char *host_type_table[] = {
    "UnknownValue 0",  // 0
    "Sun4",            // 1
    "Solaris",         // 2
    "HP-UX 700",       // 3
    "HP-UX",           // 4
    "AIX",             // 5
    "SGI",             // 6
    "CD4000",          // 7
    "Tru64",           // 8
    "Sequent",         // 9
    "Pyramid",         // 10
    "Windows",         // 11
    "NCR",             // 12
    "Olivetti",        // 13
    "DGUX",            // 14
    "Netware",         // 15
    "Linux",           // 16
};
static_assert(std::size(host_type_table) == 17);

constexpr const char *machine_type_table[] = {
    "UnknownValue 0",   // 0
    "Media",            // 1
    "NDMP",             // 2
    "Master",           // 3
    "API",              // 4
    "Cluster",          // 5
    "EMMServer",        // 6
    "AppCluster",       // 7
    "Client",           // 8
    "DiskArray",        // 9
    "VirtualMachine",   // 10
    "RemoteMaster",     // 11
    "ReplicationHost",  // 12
    "ForeignMedia",     // 13
    "IndexServer",      // 14
};
static_assert(std::size(machine_type_table) == 15);

}  // namespace

/* ---- Enumerations with reserved codes ---------------------------------- */

namespace {

constexpr Reserved job_state_reserved[] = {
    {-4, "Deleted"},
    {-3, "New"},
    {-2, "JobID"},
    {-1, "Undefined"},
};

constexpr const char *job_state_table[] = {
    "Queued",      // 0
    "Active",      // 1
    "Requeued",    // 2
    "Done",        // 3
    "Suspended",   // 4
    "Incomplete",  // 5
};
static_assert(std::size(job_state_table) == 6);

constexpr Reserved job_operation_reserved[] = {
    {-2, "ENDED"},
    {-1, "UNDEFINED"},
};

constexpr const char *job_operation_table[] = {
    "MOUNTING",                    // 0
    "POSITIONING",                 // 1
    "CONNECTING",                  // 2
    "WRITING",                     // 3
    "CHOOSING_IMAGES",             // 4
    "DUPLICATING_IMAGES",          // 5
    "CHOOSING_MEDIA",              // 6
    "CATALOG_BACKUP",              // 7
    "EJECT_AND_REPORT",            // 8
    "DONE",                        // 9
    "READING",                     // 10
    "DUPLICATE",                   // 11
    "IMPORT",                      // 12
    "VERIFY",                      // 13
    "RESTORE",                     // 14
    "BACKUPDB",                    // 15
    "VAULT",                       // 16
    "LABEL",                       // 17
    "ERASE",                       // 18
    "QUERY_DATABASE",              // 19
    "PROCESS_EXTENTS",             // 20
    "ORGANIZE_READERS",            // 21
    "CREATE_SNAPSHOT",             // 22
    "DELETE_SNAPSHOT",             // 23
    "RECOVERDB",                   // 24
    "MEDIA_CONTENTS",              // 25
    "REQUEST_JOB_RESOURCES",       // 26
    "ParentJob",                   // 27
    "INDEXING",                    // 28
    "DUPLICATE_TO_REMOTE_MASTER",  // 29
    "RUNNING",                     // 30
};
static_assert(std::size(job_operation_table) == 31);

constexpr Reserved retry_reason_reserved[] = {
    {-1, "Clear"},
    {0, "Unknown"},
};

// Slot 0 is empty: code 0 is the reserved "Unknown", and an empty text reads
// back as 0, the same code.
constexpr const char *MDS_RETRY_REASON_STR[] = {
    "",                                                                   // 0
    "MEDIA IS IN USE",                                                    // 1
    "DRIVES ARE IN USE",                                                  // 2
    "TAPE MEDIA SERVER IS NOT ACTIVE",                                    // 3
    "ROBOTIC LIBRARY IS DOWN ON SERVER",                                  // 4
    "MAXIMUM JOB COUNT HAS BEEN REACHED FOR THE STORAGE UNIT",            // 5
    "WAITING FOR MEDIA REQUEST DELAY TO EXPIRE",                          // 6
    "LOCAL DRIVES ARE DOWN",                                              // 7
    "MEDIA IS IN A DRIVE THAT IS IN USE BY QUORVASET",                    // 8
    "PHYSICAL DRIVES ARE NOT AVAILABLE FOR USE",                          // 9
    "CLEANING MEDIA IS NOT AVAILABLE FOR USE",                            // 10
    "DRIVE SCAN HOST IS NOT ACTIVE",                                      // 11
    "DISK MEDIA SERVER IS NOT ACTIVE",                                    // 12
    "MEDIA SERVER IS CURRENTLY NOT CONNECTED TO MASTER SERVER",           // 13
    "MEDIA SERVER IS NOT AN ACTIVE NODE OF A CLUSTER",                    // 14
    "STORAGE UNIT CONCURRENT JOBS THROTTLED",                             // 15
    "JOB HISTORY INDICATES THAT DRIVES ARE IN USE",                       // 16
    "DISK VOLUME IS TEMPORARILY UNAVAILABLE",                             // 17
    "MAXIMUM NUMBER OF CONCURRENT DISK VOLUME READERS HAS BEEN REACHED",  // 18
    "DISK POOL IS UNAVAILABLE",                                           // 19
    "FT PIPES ARE IN USE",                                                // 20
    "DISK VOLUME IS UNMOUNTING",                                          // 21
    "DISK VOLUME IS IN USE",                                              // 22
    "MAXIMUM PARTIALLY FULL VOLUMES HAS BEEN REACHED",                    // 23
    "LIMIT HAS BEEN REACHED FOR LOGICAL RESOURCE",                        // 24
    "DRIVES ARE IN USE IN STORAGE UNIT",                                  // 25
    "WAITING FOR SHARED TAPE DRIVE SCAN TO STOP",                         // 26
    "WAITING FOR MOUNT OF DISK VOLUME",                                   // 27
    "MOUNT POINT FOR TAPE ALREADY EXISTS",                                // 28
    "PENDING ACTION",                                                     // 29
    "MAXIMUM I/O STREAM COUNT HAS BEEN REACHED FOR THE DISK VOLUME",      // 30
};
static_assert(std::size(MDS_RETRY_REASON_STR) == 31);

}  // namespace

/* ---- The converters of every kind --------------------------------------- */

namespace {

// The kinds of the registry, by stem.
enum class RegistryKind {
#define QVJSON_KIND_ID(stem, fallback) stem,
    QVJSON_KIND_LIST(QVJSON_KIND_ID)
#undef QVJSON_KIND_ID
};

constexpr const char *registry_stems[] = {
#define QVJSON_KIND_STEM(stem, fallback) #stem,
    QVJSON_KIND_LIST(QVJSON_KIND_STEM)
#undef QVJSON_KIND_STEM
};

// The kind of the registry with that stem; one past the last for none.
constexpr RegistryKind registry_kind(const char *stem)
{
    std::size_t i = 0;
    while (i < std::size(registry_stems) && !same_text(registry_stems[i], stem))
        ++i;
    return static_cast<RegistryKind>(i);
}

constexpr bool in_registry(const char *stem)
{
    return static_cast<std::size_t>(registry_kind(stem)) < std::size(registry_stems);
}

// The lookup table of each kind, Names<RegistryKind::stem>::value, from its
// name table and its reserved codes, and the list of its names: one line
// QVJSON_NAMES(stem, table, reserved) below for each kind of the registry.
template <RegistryKind kind> struct Names {
    static_assert(kind != kind, "qvjson.cpp: a kind of qvjson_kinds.h has no line "
                                "QVJSON_NAMES(stem, table, reserved) in the list of name tables");
};

#define QVJSON_NAMES(stem, table, reserved)                                                        \
  static_assert(in_registry(#stem), "qvjson_kinds.h: the kind " #stem " has its name table in "    \
                                    "qvjson.cpp but no row ROW(X, " #stem ", fallback) in "        \
                                    "QVJSON_KIND_ROWS");                                           \
  template <> struct Names<registry_kind(#stem)> {                                                 \
    static constexpr auto reserved_codes = reserved_array(reserved);                               \
    static constexpr auto set = name_set(table, reserved_codes);                                   \
    static constexpr Hash hash = perfect_hash(set);                                                \
    static constexpr auto value = make_name_table<hash.bits>(table, reserved_codes, set, hash);    \
    static_assert(well_formed(value));                                                             \
    static_assert(finds_every_name(value), "qvjson.cpp: the hash of " #stem " misses a name");     \
    static constexpr auto list = name_list<listed_count(value)>(value);                            \
    static_assert(listed_once(list), "qvjson.cpp: " #stem " names a code twice or gives two "      \
                                     "codes the same name");                                       \
  };
QVJSON_NAMES(policy_type, qvjson_CTScstra, no_reserved)
QVJSON_NAMES(schedule_type, schedule_type_table, no_reserved)
QVJSON_NAMES(job_type, job_type_table, no_reserved)
QVJSON_NAMES(job_subtype, job_subtype_table, no_reserved)
QVJSON_NAMES(job_datamovement, job_datamovement_table, no_reserved)
QVJSON_NAMES(job_transport, job_transport_table, no_reserved)
QVJSON_NAMES(host_type, host_type_table, no_reserved)
QVJSON_NAMES(machine_type, machine_type_table, no_reserved)
QVJSON_NAMES(job_state, job_state_table, job_state_reserved)
QVJSON_NAMES(job_operation, job_operation_table, job_operation_reserved)
QVJSON_NAMES(retry_reason, MDS_RETRY_REASON_STR, retry_reason_reserved)
#undef QVJSON_NAMES

// Stands in for a converter that qvjson.h does not declare: the templates
// below are chosen only where no declaration of the same name takes the
// arguments exactly, so that a kind without its declarations is reported
// here, by name, and not as a function defined without a prototype.
struct Undeclared {};

}  // namespace

#define QVJSON_DECLARED(stem, fallback)                                                            \
  template <typename... Arguments> Undeclared json_##stem(Arguments...);                           \
  template <typename... Arguments> Undeclared json_##stem##_value(Arguments...);                   \
  template <typename... Arguments> Undeclared json_##stem##_parse(Arguments...);                   \
  template <typename... Arguments> Undeclared json_##stem##_names(Arguments...);                   \
  static_assert(                                                                                   \
      !std::is_same_v<decltype(json_##stem(0)), Undeclared> &&                                     \
          !std::is_same_v<decltype(json_##stem##_value(static_cast<const json_t *>(nullptr))),     \
                          Undeclared> &&                                                           \
          !std::is_same_v<decltype(json_##stem##_parse(static_cast<const json_t *>(nullptr),       \
                                                       static_cast<int *>(nullptr))),              \
                          Undeclared> &&                                                           \
          !std::is_same_v<decltype(json_##stem##_names(static_cast<size_t *>(nullptr))),           \
                          Undeclared>,                                                             \
      "qvjson.h: declare json_" #stem ", json_" #stem "_value, json_" #stem                        \
      "_parse and json_" #stem "_names in the section of its family");
QVJSON_KIND_LIST(QVJSON_DECLARED)
#undef QVJSON_DECLARED

// json_<stem>, json_<stem>_value, json_<stem>_parse and json_<stem>_names
// of every kind: the core routines on the kind's table, with its fallback,
// and the list of its names.
#define QVJSON_CONVERTERS(stem, fallback)                                                          \
  json_t *json_##stem(int code)                                                                    \
  {                                                                                                \
    return search_string_table(code, Names<RegistryKind::stem>::value);                            \
  }                                                                                                \
  int json_##stem##_value(const json_t *json)                                                      \
  {                                                                                                \
    return reverse_search_string_table(json, Names<RegistryKind::stem>::value, fallback);          \
  }                                                                                                \
  int json_##stem##_parse(const json_t *json, int *code)                                           \
  {                                                                                                \
    return parse_string_table(json, Names<RegistryKind::stem>::value, code);                       \
  }                                                                                                \
  const qvjson_name *json_##stem##_names(size_t *count)                                            \
  {                                                                                                \
    constexpr const auto &list = Names<RegistryKind::stem>::list;                                  \
    if (count != nullptr)                                                                          \
      *count = list.size() - 1;                                                                    \
    return list.data();                                                                            \
  }
QVJSON_KIND_LIST(QVJSON_CONVERTERS)
#undef QVJSON_CONVERTERS

/* ---- The version -------------------------------------------------------- */

const char *qvjson_version_str(void)
{
    return QVJSON_VERSION_STRING;
}

/* ---- Status codes ------------------------------------------------------ */

namespace {

constexpr char no_message[] = "invalid error number";

// True when no byte has its high bit set: ASCII, which is UTF-8.
bool is_ascii(const char *text, std::size_t length)
{
    std::uint64_t bits = 0;
    std::size_t i = 0;
    for (; i + sizeof bits <= length; i += sizeof bits) {
        std::uint64_t word = 0;
        std::memcpy(&word, text + i, sizeof word);
        bits |= word;
    }
    for (; i < length; ++i)
        bits |= static_cast<unsigned char>(text[i]);
    return (bits & 0x8080808080808080U) == 0;
}

constexpr bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0U) == 0x80U;
}

// The size of the character at text where it is one well-formed UTF-8
// sequence of two to four bytes (shortest form, no surrogate, at most
// U+10FFFF); 0 otherwise.  Reads no further than the first byte that does
// not continue it, so never past the NUL.
std::size_t multibyte_size(const unsigned char *text)
{
    const unsigned char lead = text[0];
    std::size_t size = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        size = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        size = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        size = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    if (text[1] < low || text[1] > high)
        return 0;
    for (std::size_t i = 2; i < size; ++i) {
        if (!is_continuation(text[i]))
            return 0;
    }
    return size;
}

// The length of message cut to text_size - 1 bytes.  Where the cut falls
// inside a well-formed multi-byte character, it moves back to the start of
// that character, so that a valid UTF-8 message stays valid; any other
// byte at the cut is kept, and jansson refuses the text as before.
std::size_t cut_length(const char *message)
{
    const std::size_t length = strnlen(message, text_size - 1);
    if (message[length] == '\0' || !is_continuation(static_cast<unsigned char>(message[length])))
        return length;
    // The character's lead byte is at most three bytes before the cut.
    std::size_t start = length;
    while (start > 0 && length - start < 3 &&
           is_continuation(static_cast<unsigned char>(message[start - 1])))
        --start;
    if (start == 0)
        return length;
    --start;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): bytes of the same text
    const auto *const character = reinterpret_cast<const unsigned char *>(message + start);
    return multibyte_size(character) > length - start ? start : length;
}

}  // namespace

// The message cut to 1023 bytes, as a copy into a 1024-byte buffer cuts it
// (but never inside a character), and json_string of that copy:
// json_stringn of the cut length, without the UTF-8 check where the text is
// ASCII.  Only the exact marker text means "no message"; the test is made
// on the cut text, so a message that is merely longer passes through cut.
json_t *json_ec_status(int status)
{
    const char *const message = getECmsg(status);
    const std::size_t length = cut_length(message);
    if (length == sizeof no_message - 1 && std::memcmp(message, no_message, length) == 0)
        return unknown_form(status);
    return is_ascii(message, length) ? ascii_string(message, length)
                                     : json_stringn(message, length);
}

/* ---- Exported name arrays ---------------------------------------------- */

// The active class types: a list of names, not indexed by code.
const char *const qvjson_CTScstractive[] = {
    "Standard",                 // 0
    "Apollo-wbak",              // 1
    "Oracle",                   // 2
    "Informix-On-BAR",          // 3
    "Sybase",                   // 4
    "NetWare",                  // 5
    "DataTools-SQL-BackTrack",  // 6
    "Auspex-FastBackup",        // 7
    "MS-Windows",               // 8
    "OS/2",                     // 9
    "MS-SQL-Server",            // 10
    "MS-Exchange-Server",       // 11
    "SAP",                      // 12
    "DB2",                      // 13
    "NDMP",                     // 14
    "Teradata",                 // 15
    "Tarnwick",                 // 16
    "Split-Mirror",             // 17
    "AFS",                      // 18
    "DataStore",                // 19
    "MS-SharePoint",            // 20
    "Tarnwick-Windows",         // 21
    "Vault",                    // 22
    "QVS-Catalog",              // 23
    "Tessaroon",                // 24
    "VMware",                   // 25
    "Hyper-V",                  // 26
    "QVS-SearchServer",         // 27
};
static_assert(std::size(qvjson_CTScstractive) == QVJSON_CTSCSTRACTIVE_COUNT);

// The kinds of a database backup selection.
const char *const SLTcstr[] = {
    "LEGACY",          // 0
    "WHOLE_DATABASE",  // 1
    "TABLESPACE",      // 2
    "DATAFILE",        // 3
    "FRA",             // 4
};
static_assert(std::size(SLTcstr) == QVJSON_SLTCSTR_COUNT);

// The kinds of entry in a client list.
const char *const CLTcstr[] = {
    "HOST",            // 0
    "INSTANCE",        // 1
    "INSTANCE_GROUP",  // 2
};
static_assert(std::size(CLTcstr) == QVJSON_CLTCSTR_COUNT);
/* ---- Times ----------------------------------------------------------------
 * Compatible with the C library: the writer gives the text of gmtime_r and
 * snprintf's "%04d-%02d-%02d %02d:%02d:%02d", ".%0<digits>ld" and " UTC";
 * the reader follows glibc's sscanf with the formats
 * "%04d-%02d-%02d %02d:%02d:%02d%n" and ".%ld%n", strcmp with " UTC", and
 * timegm's carries of fields out of their ranges.  tests/support holds the
 * executable model of both. */

namespace {

constexpr long microseconds_per_second = 1000000;
constexpr std::size_t fraction_digits_max = 6;

// base to the power exponent, by repeated squaring.  The base is not
// squared past the exponent's last bit, where it could only overflow.
std::int64_t lpower(std::int64_t base, std::uint16_t exponent)
{
    std::int64_t result = 1;
    for (;;) {
        if ((exponent & 1U) != 0)
            result *= base;
        exponent = static_cast<std::uint16_t>(exponent >> 1U);
        if (exponent == 0)
            return result;
        base *= base;
    }
}

using qvcalendar::seconds_per_day;

// value (0-99) as "%02d" writes it.
char *write_two_digits(char *out, std::uint32_t value)
{
    std::memcpy(out, digit_pairs.text + std::size_t{2} * value, 2);
    return out + 2;
}

// year as "%04d" writes it: at least four characters, a minus sign among
// them, zeros between the sign and the digits.
char *write_year(char *out, std::int64_t year)
{
    if (year >= 0 && year <= 9999) {
        const auto value = static_cast<std::uint32_t>(year);
        return write_two_digits(write_two_digits(out, value / 100), value % 100);
    }
    char digits[20];
    char *const end = digits + sizeof digits;
    char *first = end;
    std::uint64_t magnitude =
        year < 0 ? 0 - static_cast<std::uint64_t>(year) : static_cast<std::uint64_t>(year);
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (year < 0)
        *out++ = '-';
    const auto count = static_cast<std::size_t>(end - first);
    for (std::size_t width = year < 0 ? 3 : 4; width > count; --width)
        *out++ = '0';
    std::memcpy(out, first, count);
    return out + count;
}

// One field of the format "%04d-%02d-%02d %02d:%02d:%02d%n" as glibc's
// sscanf reads it: white space skipped and not counted, then at most width
// characters of one optional sign and digits, at least one digit.  The
// position after the number, or nullptr where sscanf would stop.
const char *scan_number(const char *text, int width, int *value)
{
    char sign = '\0';
    const char *const digits = skip_to_digits(text, &sign);
    if (sign != '\0')
        --width;
    text = digits;
    int number = 0;
    for (; width > 0 && is_digit(*text); --width, ++text)
        number = number * 10 + (*text - '0');
    if (text == digits)
        return nullptr;
    *value = sign == '-' ? -number : number;
    return text;
}

struct Field {
    char before;  // the literal character before the number, or '\0'
    int width;
};

// The format's fields.  Its blank between day and hour stands for any run of
// white space or none, which the hour's own skipping already takes.
constexpr Field fields_of_text[] = {
    {'\0', 4},  // year
    {'-', 2},   // month
    {'-', 2},   // day
    {'\0', 2},  // hour
    {':', 2},   // minute
    {':', 2},   // second
};

// The six numbers of a timestamp text, as sscanf with the format above
// assigns them, and the position of its %n; nullptr unless all six are
// assigned.  No field can overflow an int in its width.
const char *scan_fields(const char *text, int (&numbers)[std::size(fields_of_text)])
{
    for (std::size_t i = 0; i < std::size(fields_of_text) && text != nullptr; ++i) {
        const Field &field = fields_of_text[i];
        if (field.before != '\0' && *text++ != field.before)
            return nullptr;
        text = scan_number(text, field.width, &numbers[i]);
    }
    return text;
}

// The usual text's fields, every field zero-padded to its width and no white
// space but the one blank: sscanf reads them as they stand, so their numbers
// are taken from their places.  nullptr for any other text.  Each character
// is tested before the next is read, so nothing past the end of a shorter
// text is.  It serves the general reader, for the usual fields that the
// word-at-a-time path leaves to it (a month outside 1-12, a fraction of
// more than eight digits), at less than half the time of scan_fields
// (bench/README.md).
const char *scan_usual_fields(const char *text, int (&numbers)[std::size(fields_of_text)])
{
    static constexpr char shape[] = "0000-00-00 00:00:00";  // '0' for a digit
#pragma GCC unroll 20
    for (std::size_t i = 0; i < sizeof shape - 1; ++i) {
        if (shape[i] == '0' ? !is_digit(text[i]) : text[i] != shape[i])
            return nullptr;
    }
    const auto two = [text](std::size_t at) {
        return (text[at] - '0') * 10 + (text[at + 1] - '0');
    };
    numbers[0] = two(0) * 100 + two(2);
    numbers[1] = two(5);
    numbers[2] = two(8);
    numbers[3] = two(11);
    numbers[4] = two(14);
    numbers[5] = two(17);
    return text + sizeof shape - 1;
}

struct Fraction {
    std::size_t length;  // characters taken, point included; 0 for none
    long microseconds;
};

// The fraction of a second at text, as sscanf's ".%ld%n" accepts it: the
// point, a run of white space, one optional sign and at least one digit.  A
// negative value is refused.  Every character after the point is a decimal
// position, the white space and the sign counting as zeros, so ". 5" and
// ".+5" are 0.05 s.  The microseconds are the first six positions of the
// whole text, exact for any length: what value * 1000000 / 10^positions
// gives without overflow.
Fraction scan_fraction(const char *text)
{
    const Fraction none = {0, 0};
    if (*text != '.')
        return none;
    const char *const first = text + 1;
    char sign = '\0';
    const char *const digits = skip_to_digits(first, &sign);
    const char *end = digits;
    while (is_digit(*end))
        ++end;
    if (end == digits)
        return none;
    // Of the negative values only -0 is taken.
    for (const char *digit = digits; sign == '-' && digit < end; ++digit) {
        if (*digit != '0')
            return none;
    }
    // The first six positions, the white space and the sign as zeros, then
    // scaled up where there are fewer.
    std::size_t position = static_cast<std::size_t>(digits - first);
    long microseconds = 0;
    for (const char *digit = digits; digit < end && position < fraction_digits_max; ++digit) {
        microseconds = microseconds * 10 + (*digit - '0');
        ++position;
    }
    if (position < fraction_digits_max)
        microseconds *= lpower(10, static_cast<std::uint16_t>(fraction_digits_max - position));
    return {static_cast<std::size_t>(end - text), microseconds};
}

// The reading of any text: sscanf's fields, the fraction, the suffix and the
// day count of the fields, carried as timegm carries them.  *tv is {0, 0}
// on failure.  Out of line, so that its stack-protected frame is set up
// only for the texts that the usual path declines.
[[gnu::noinline]] struct timeval *read_general(const char *text, struct timeval *tv)
{
    tv->tv_sec = 0;
    tv->tv_usec = 0;
    if (text == nullptr)
        return nullptr;

    int numbers[std::size(fields_of_text)] = {};
    const char *rest = scan_usual_fields(text, numbers);
    if (rest == nullptr)
        rest = scan_fields(text, numbers);
    if (rest == nullptr)
        return nullptr;
    const Fraction fraction = scan_fraction(rest);
    rest += fraction.length;
    if (!(rest[0] == ' ' && rest[1] == 'U' && rest[2] == 'T' && rest[3] == 'C' && rest[4] == '\0'))
        return nullptr;

    const auto [year, month, day, hour, minute, second] = numbers;
    tv->tv_sec = (qvcalendar::days_to_month(year, month) + day - 1) * seconds_per_day +
                 std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
    tv->tv_usec = fraction.microseconds;
    return tv;
}

// The seconds of read_general, -1 on failure; its record is in its own frame.
[[gnu::noinline]] time_t read_general_seconds(const char *text)
{
    struct timeval tv;
    return read_general(text, &tv) == nullptr ? -1 : tv.tv_sec;
}

}  // namespace

// The text that gmtime_r and snprintf's "%04d-%02d-%02d %02d:%02d:%02d",
// ".%0<digits>ld" and " UTC" make, written digit by digit from the civil
// date of the day count.
json_t *json_timeval(const struct timeval *tv, size_t precision)
{
    if (tv == nullptr)
        return nullptr;
    const qvcalendar::DayAndSecond split = qvcalendar::split_seconds(tv->tv_sec);
    const std::uint32_t second_of_day = split.second;
    const qvcalendar::Civil civil = qvcalendar::civil_from_days(split.days);
    // gmtime_r refuses a year whose tm_year does not fit in an int, and the
    // year is printed as an int.
    if (civil.year < std::int64_t{INT_MIN} + 1900 || civil.year > INT_MAX)
        return nullptr;
    if (tv->tv_usec < 0 || tv->tv_usec >= microseconds_per_second)
        return nullptr;

    char buffer[64];
    char *out = write_year(buffer, civil.year);
    *out++ = '-';
    out = write_two_digits(out, civil.month);
    *out++ = '-';
    out = write_two_digits(out, civil.day);
    *out++ = ' ';
    out = write_two_digits(out, second_of_day / 3600);
    *out++ = ':';
    out = write_two_digits(out, second_of_day / 60 % 60);
    *out++ = ':';
    out = write_two_digits(out, second_of_day % 60);
    if (precision != 0) {
        // Cut, not rounded: the first digits of the six-digit count.  All
        // six are written; the text goes on after those kept.
        const auto microseconds = static_cast<std::uint32_t>(tv->tv_usec);
        *out = '.';
        write_two_digits(write_two_digits(write_two_digits(out + 1, microseconds / 10000),
                                          microseconds / 100 % 100),
                         microseconds % 100);
        out += 1 + (precision < fraction_digits_max ? precision : fraction_digits_max);
    }
    std::memcpy(out, " UTC", 4);
    out += 4;
    return ascii_string(buffer, static_cast<std::size_t>(out - buffer));
}

// The reading that sscanf's "%04d-%02d-%02d %02d:%02d:%02d%n" and ".%ld%n",
// strcmp with " UTC" and timegm give.  timegm carries fields out of their
// ranges over (second -1 is the last second of the minute before); the
// seconds here are the same sum over the day count.  With at most four
// characters for the year and two for each other field, that sum cannot
// leave the calendar's range, so timegm never fails on it, and its -1 is
// always 1969-12-31 23:59:59, which timegm's callers accept.  The usual
// text is read eight bytes at a time (qvtimestamp.hpp), any other by the
// general reader.
struct timeval *json_timeval_value(const json_t *json, struct timeval *tv)
{
    const char *const text = json_string_value(json);
    if (tv == nullptr)
        return nullptr;
    qvtimestamp::Reading usual;
    if (text != nullptr && qvtimestamp::read_usual(text, json_string_length(json), &usual)) {
        tv->tv_sec = usual.seconds;
        tv->tv_usec = usual.microseconds;
        return tv;
    }
    return read_general(text, tv);
}

json_t *json_time_t(time_t t)
{
    const struct timeval tv = {t, 0};
    return json_timeval(&tv, 0);
}

// The usual text's reading directly, not through the exported
// json_timeval_value: no call through the PLT, and the reading stays in
// registers.
time_t json_time_t_value(const json_t *json)
{
    const char *const text = json_string_value(json);
    qvtimestamp::Reading usual;
    if (text != nullptr && qvtimestamp::read_usual(text, json_string_length(json), &usual))
        return usual.seconds;
    return read_general_seconds(text);
}

/* ---- Records (since 1.3) -------------------------------------------------- */

qvjson_record_map *qvjson_map_compile(const qvjson_map_source *sources, size_t count,
                                      qvjson_map_error *error)
{
    static_cast<void>(sources);
    static_cast<void>(count);
    if (error != nullptr) {
        *error = qvjson_map_error{};
        error->code = QVJSON_MAP_ENOMEM;
    }
    return nullptr;
}

void qvjson_map_free(qvjson_record_map *map)
{
    static_cast<void>(map);
}

size_t qvjson_map_size(const qvjson_record_map *map)
{
    static_cast<void>(map);
    return 0;
}

int qvjson_map_entry(const qvjson_record_map *map, size_t i, qvjson_map_entry_info *info)
{
    static_cast<void>(map);
    static_cast<void>(i);
    static_cast<void>(info);
    return -1;
}

const char *qvjson_category_name(int category)
{
    static_cast<void>(category);
    return nullptr;
}

int qvjson_record(const qvjson_record_map *map, const qvjson_record_options *options,
                  const char *line, size_t length, qvjson_buffer *out, qvjson_finding_fn on_finding,
                  void *context, unsigned char *matched, qvjson_record_stats *stats)
{
    static_cast<void>(map), static_cast<void>(options), static_cast<void>(line);
    static_cast<void>(length), static_cast<void>(out), static_cast<void>(on_finding);
    static_cast<void>(context), static_cast<void>(matched), static_cast<void>(stats);
    return QVJSON_RECORD_EINVAL;
}

int qvjson_record_value(const qvjson_record_map *map, size_t entry,
                        const qvjson_record_options *options, const char *pointer,
                        size_t pointer_length, const char *text, size_t length, qvjson_buffer *out,
                        qvjson_finding_fn on_finding, void *context, qvjson_record_stats *stats)
{
    static_cast<void>(map), static_cast<void>(entry), static_cast<void>(options);
    static_cast<void>(pointer), static_cast<void>(pointer_length), static_cast<void>(text);
    static_cast<void>(length), static_cast<void>(out), static_cast<void>(on_finding);
    static_cast<void>(context), static_cast<void>(stats);
    return QVJSON_RECORD_EINVAL;
}

int qvjson_record_too_long(const char *start, size_t held, size_t length, size_t line_max,
                           qvjson_finding_fn on_finding, void *context, qvjson_record_stats *stats)
{
    static_cast<void>(start), static_cast<void>(held), static_cast<void>(length);
    static_cast<void>(line_max), static_cast<void>(on_finding), static_cast<void>(context);
    static_cast<void>(stats);
    return QVJSON_RECORD_EINVAL;
}
