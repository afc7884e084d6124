// SPDX-License-Identifier: MIT
// The name tables of qvhash.hpp on tables of their own, made to be hard for
// the hash and the reader (names that differ in one byte at every place,
// only in the middle, only in length; 45 names; null, empty, repeated and
// reserved names; a slot named as its own unknown-value form), against a
// model made of strcmp and strtol: the reserved names, then the
// unknown-value form, then the slots, each text taken up to its first NUL.
// The texts read are every name, every name with each byte changed,
// removed or doubled, every prefix, names cut by a NUL or run on, and
// unknown-value forms of every shape.  The library's own tables are held to
// the same model by lookup_test.cpp.
#include "qvhash.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using qvhash::Code;
using qvhash::no_code;
using qvhash::Reserved;

// What a scan of the table in reading order finds for a text (up to its
// first NUL): a reserved name, the unknown-value form as strtol with a
// 64-bit long reads its number (strtoll: clamped to 64 bits, the low 32
// bits kept), a slot's name; no_code.
Code model(const std::vector<const char *> &names, const std::vector<Reserved> &reserved,
           const char *text)
{
    for (const Reserved &entry : reserved) {
        if (std::strcmp(entry.name, text) == 0)
            return entry.code;
    }
    if (std::strncmp(text, QVJSON_UNKNOWN_PREFIX, QVJSON_UNKNOWN_PREFIX_LENGTH) == 0) {
        const char *const rest = text + QVJSON_UNKNOWN_PREFIX_LENGTH;
        char *end = nullptr;
        errno = 0;
        const long long number = std::strtoll(rest, &end, 10);
        if (*end == '\0')
            return static_cast<int>(static_cast<std::uint32_t>(number));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != nullptr && std::strcmp(names[i], text) == 0)
            return static_cast<Code>(i);
    }
    return no_code;
}

// The texts a lookup could mistake for the names given.
std::vector<std::string> texts_near(const std::vector<std::string> &names)
{
    std::vector<std::string> texts = {"", std::string(1, '\0'), QVJSON_UNKNOWN_PREFIX};
    const char bytes[] = {'\0', '\x01', ' ', '0', '9', 'A', 'a', 'z', '~', '\x7f', '\x80', '\xff'};
    for (const std::string &name : names) {
        texts.push_back(name);
        for (std::size_t at = 0; at < name.size(); ++at) {
            for (const char byte : bytes)
                texts.push_back(std::string(name).replace(at, 1, 1, byte));
            texts.push_back(std::string(name).replace(at, 1, 1, static_cast<char>(name[at] + 1)));
            texts.push_back(std::string(name).replace(at, 1, 1, static_cast<char>(name[at] - 1)));
            texts.push_back(std::string(name).erase(at, 1));
            texts.push_back(std::string(name).insert(at, 1, name[at]));
            texts.push_back(name.substr(0, at));
            texts.push_back(name.substr(at));
        }
        texts.push_back(name + '\0');
        texts.push_back(name + '\0' + "x");
        texts.push_back(name + name);
        texts.push_back(name + "x");
        texts.push_back(std::string(80, 'x') + name);
    }
    for (const char *form : {"0",
                             "-0",
                             "+7",
                             " 42",
                             "\t-5",
                             "00000001",
                             "12345678",
                             "123456789",
                             "-2147483648",
                             "2147483647",
                             "2147483648",
                             "4294967297",
                             "9999999999999999",
                             "99999999999999999999",
                             "-9223372036854775809",
                             "1 ",
                             "1x",
                             "--1",
                             "",
                             " ",
                             "0x10",
                             "3",
                             "-1"})
        texts.push_back(std::string(QVJSON_UNKNOWN_PREFIX) + form);
    return texts;
}

// Reads a text through read_text with the reader's own result type.
struct Found {
    Code *code;

    int operator()(Code found) const
    {
        *code = found;
        return 0;
    }
};

template <std::size_t bits, typename Names, typename Codes, typename Set>
void expect_table_as_model(const Names &names, const Codes &codes, const Set &set,
                           const qvhash::Hash &hash, const std::vector<const char *> &slot_names,
                           const std::vector<Reserved> &reserved_names,
                           const std::vector<std::string> &texts)
{
    const auto table = qvhash::make_name_table<bits>(names, codes, set, hash);
    ASSERT_TRUE(qvhash::finds_every_name(table));
    for (const std::string &text : texts) {
        Code found = 0;
        qvhash::read_text(text.c_str(), text.size(), table, Found{&found});
        ASSERT_EQ(found, model(slot_names, reserved_names, text.c_str()))
            << "reading " << testing::PrintToString(text);
    }
}

// make_name_table takes the table's size as a constant: one instance for
// each size the hash may choose.
template <std::size_t... bits, typename... Arguments>
void dispatch_bits(std::size_t chosen, std::index_sequence<bits...>, const Arguments &...arguments)
{
    const bool ran =
        ((chosen == bits + 1 ? (expect_table_as_model<bits + 1>(arguments...), true) : false) ||
         ...);
    ASSERT_TRUE(ran) << "no perfect hash: bits " << chosen;
}

// A table of names (nullptr for a slot without one) and reserved codes,
// read as the model reads it.
template <std::size_t count, std::size_t reserved_count = 0>
void expect_as_model(const char *const (&names)[count],
                     const std::array<Reserved, reserved_count> &codes = {})
{
    const auto set = qvhash::name_set(names, codes);
    const qvhash::Hash hash = qvhash::perfect_hash(set);
    ASSERT_NE(hash.bits, 0U);
    std::vector<const char *> slot_names(std::begin(names), std::end(names));
    std::vector<Reserved> reserved_names(codes.begin(), codes.end());
    std::vector<std::string> strings;
    for (const char *name : names) {
        if (name != nullptr)
            strings.emplace_back(name);
    }
    for (const Reserved &entry : codes)
        strings.emplace_back(entry.name);
    dispatch_bits(hash.bits, std::make_index_sequence<qvhash::slot_bits_max>(), names, codes, set,
                  hash, slot_names, reserved_names, texts_near(strings));
}

// Names kept alive for the tables made at run time, 45 of them.
struct Names {
    std::vector<std::string> text;
    const char *pointer[45] = {};

    explicit Names(std::vector<std::string> names) : text(std::move(names))
    {
        for (std::size_t i = 0; i < text.size() && i < std::size(pointer); ++i)
            pointer[i] = text[i].c_str();
    }
};

TEST(NameHash, TwoNames)
{
    constexpr const char *names[] = {"A", "B"};
    expect_as_model(names);
}

TEST(NameHash, NamesThatDifferInOneByteEachAtADifferentProbe)
{
    // Length 12: the probes read 0, 11, 6, 3, 8, 1 and 10; each name needs
    // one more of them, and a text changed at any byte is none of them.
    constexpr const char *names[] = {"aaaaaaaaaaaa", "xaaaaaaaaaaa", "aaaaaaaaaaax",
                                     "aaaaaaxaaaaa", "aaaxaaaaaaaa", "aaaaaaaaxaaa",
                                     "axaaaaaaaaaa", "aaaaaaaaaaxa"};
    expect_as_model(names);
}

TEST(NameHash, NamesThatDifferOnlyInTheMiddle)
{
    // Length 40, the same first and last eight bytes: the probes at 10, 20
    // and 29 tell the names apart, and only the comparison of the middle
    // tells a text changed between them from a name.
    constexpr const char *names[] = {
        "BeginsSa0123456789abcdefghijklmnEndsSame", "BeginsSa01X3456789abcdefghijklmnEndsSame",
        "BeginsSa0123456789abXdefghijklmnEndsSame", "BeginsSa0123456789abcdefghijkXmnEndsSame",
        "BeginsSa01X3456789abXdefghijkXmnEndsSame"};
    expect_as_model(names);
}

TEST(NameHash, NamesNoProbeTellsApartHaveNoHash)
{
    // Byte 2 of a text of length 12 is read by no probe: the build of such
    // a table stops at make_name_table's static_assert.
    constexpr const char *names[] = {"aaaaaaaaaaaa", "aaxaaaaaaaaa"};
    constexpr auto set = qvhash::name_set(names, qvhash::reserved_array(qvhash::no_reserved));
    static_assert(set.probes == qvhash::probe_count_max);
    static_assert(qvhash::perfect_hash(set).bits == 0);
    SUCCEED();
}

TEST(NameHash, NamesThatDifferOnlyInLength)
{
    // 45 names, the most of any table, of lengths 1 to 79.
    std::vector<std::string> names;
    for (std::size_t i = 0; i < 45; ++i)
        names.emplace_back(i < 40 ? i + 1 : 79 - (44 - i), 'n');
    const Names table(names);
    expect_as_model(table.pointer);
}

TEST(NameHash, RandomNamesOfAFewLetters)
{
    std::mt19937 random(20270104);
    for (int round = 0; round < 20; ++round) {
        std::uniform_int_distribution<std::size_t> length(1, 24);
        std::uniform_int_distribution<int> letter(0, 2);
        std::vector<std::string> names;
        while (names.size() < 45) {
            std::string name(length(random), 'a');
            for (char &c : name)
                c = static_cast<char>('a' + letter(random));
            names.push_back(name);  // a repeat reads as its first slot
        }
        const Names table(names);
        SCOPED_TRACE(round);
        expect_as_model(table.pointer);
    }
}

TEST(NameHash, NullEmptyRepeatedReservedAndOwnFormSlots)
{
    constexpr const char *names[] = {"UnknownValue 0", nullptr,    "",    "Twice",
                                     "Twice",          "Reserved", "Last"};
    constexpr Reserved reserved[] = {{-1, "Reserved"}, {-2147483647 - 1, "Lowest"}, {100, "High"}};
    expect_as_model(names, qvhash::reserved_array(reserved));
}

// The checks that keep names and forms apart, and the list of names.
constexpr const char *plain_names[] = {"Zero", nullptr, "", "Three", "UnknownValue 4"};
constexpr Reserved plain_reserved[] = {{-1, "Minus"}, {9, "Nine"}};
constexpr auto plain_codes = qvhash::reserved_array(plain_reserved);
constexpr auto plain_set = qvhash::name_set(plain_names, plain_codes);
constexpr qvhash::Hash plain_hash = qvhash::perfect_hash(plain_set);
constexpr auto plain_table =
    qvhash::make_name_table<plain_hash.bits>(plain_names, plain_codes, plain_set, plain_hash);
static_assert(qvhash::well_formed(plain_table) && qvhash::finds_every_name(plain_table));

struct Item {
    const char *text;
    std::size_t length;
    int code;
    unsigned flags;
};

TEST(NameHash, TheListHoldsTheNamedCodesInOrderOfCode)
{
    // Neither the null, the empty nor the own-form slot is listed.
    constexpr auto list =
        qvhash::name_list<Item, qvhash::listed_count(plain_table)>(plain_table, 0x10U);
    static_assert(qvhash::listed_once(list));
    const std::vector<std::pair<int, std::string>> expected = {
        {-1, "Minus"}, {0, "Zero"}, {3, "Three"}, {9, "Nine"}};
    ASSERT_EQ(list.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(list[i].code, expected[i].first);
        EXPECT_EQ(list[i].text, expected[i].second);
        EXPECT_EQ(list[i].length, expected[i].second.size());
        EXPECT_EQ(list[i].flags, list[i].code == -1 || list[i].code == 9 ? 0x10U : 0U);
    }
    EXPECT_EQ(list.back().text, nullptr);
}

template <std::size_t count, std::size_t reserved_count>
constexpr bool table_is_well_formed(const char *const (&names)[count],
                                    const Reserved (&reserved)[reserved_count])
{
    const auto codes = qvhash::reserved_array(reserved);
    const auto set = qvhash::name_set(names, codes);
    return qvhash::well_formed(qvhash::make_name_table<10>(names, codes, set, qvhash::Hash{10, 1}));
}

constexpr Reserved none[] = {{-99, "None"}};
constexpr const char *form_of_another_code[] = {"A", "UnknownValue 0"};
constexpr const char *form_with_a_blank[] = {"UnknownValue  0"};
constexpr const char *not_ascii[] = {"A", "\xc3\xa9"};
constexpr const char *too_long[] = {
    "A", "0123456789012345678901234567890123456789012345678901234567890123456789012345678X"};
constexpr Reserved reserved_form[] = {{-5, "UnknownValue -5"}};
constexpr const char *one_name[] = {"A"};
static_assert(table_is_well_formed(plain_names, none));
static_assert(!table_is_well_formed(form_of_another_code, none));
static_assert(!table_is_well_formed(form_with_a_blank, none));
static_assert(!table_is_well_formed(not_ascii, none));
static_assert(!table_is_well_formed(too_long, none));
static_assert(!table_is_well_formed(one_name, reserved_form));

// A reserved code that the table names too, and one name given to two
// codes: each would be written one way and read another.
constexpr const char *named_twice[] = {"A", "B"};
constexpr Reserved named_twice_reserved[] = {{1, "Bee"}};
constexpr auto named_twice_codes = qvhash::reserved_array(named_twice_reserved);
constexpr auto named_twice_set = qvhash::name_set(named_twice, named_twice_codes);
constexpr qvhash::Hash named_twice_hash = qvhash::perfect_hash(named_twice_set);
constexpr auto named_twice_table = qvhash::make_name_table<named_twice_hash.bits>(
    named_twice, named_twice_codes, named_twice_set, named_twice_hash);
static_assert(!qvhash::listed_once(
    qvhash::name_list<Item, qvhash::listed_count(named_twice_table)>(named_twice_table, 1U)));

constexpr const char *same_name[] = {"A", "A"};
constexpr auto same_name_codes = qvhash::reserved_array(qvhash::no_reserved);
constexpr auto same_name_set = qvhash::name_set(same_name, same_name_codes);
constexpr qvhash::Hash same_name_hash = qvhash::perfect_hash(same_name_set);
constexpr auto same_name_table = qvhash::make_name_table<same_name_hash.bits>(
    same_name, same_name_codes, same_name_set, same_name_hash);
static_assert(!qvhash::listed_once(
    qvhash::name_list<Item, qvhash::listed_count(same_name_table)>(same_name_table, 1U)));

TEST(NameHash, TheUnknownValueFormIsWhatSnprintfWrites)
{
    std::vector<int> codes = {INT_MIN, INT_MIN + 1, INT_MAX, INT_MAX - 1, 0, -1, 1};
    for (long long power = 10; power <= 1000000000; power *= 10) {
        for (const long long near : {power - 1, power, power + 1}) {
            codes.push_back(static_cast<int>(near));
            codes.push_back(static_cast<int>(-near));
        }
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
    for (int i = 0; i < 10000; ++i)
        codes.push_back(any(random));
    for (const int code : codes) {
        char buffer[qvhash::unknown_form_size];
        char *const end = buffer + sizeof buffer;
        const char *const text = qvhash::write_unknown_form(code, end);
        char expected[32];
        static_cast<void>(std::snprintf(expected, sizeof expected, "UnknownValue %d", code));
        ASSERT_EQ(std::string(text, static_cast<std::size_t>(end - text)), expected);
    }
}

}  // namespace
