// SPDX-License-Identifier: MIT
// qvjson.hpp: the owning handle, the wrappers of every converter, the
// readers of a handle, and the time converters: the timestamp readers that
// tell a failure apart from a time, and std::chrono both ways.
#include "qvjson.hpp"

#include "expected_names.h"
#include "kind_model.h"
#include "qvbase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using qvjson::json_ptr;

// json_string returns a new reference, which the handle takes over, so a caller frees nothing. The
// tests use it to feed the readers texts that no converter wrote.
json_ptr string_value(const char *text)
{
    return json_ptr(json_string(text));
}

/* ---- Owning handle ----------------------------------------------------------- */

TEST(CppHandle, ReleasesTheOneReferenceItOwns)
{
    // The test keeps this reference to itself until the json_decref at the end. The handles below
    // add and drop their own, so the value is still alive when its count is read after they have
    // let go.
    json_t *const value = json_string("shared");
    ASSERT_NE(value, nullptr);
    {
        // json_incref returns its argument, so the handle adopts the second reference and not the
        // test's own: the count goes from 1 to 2, and back to 1 when the block ends.
        const json_ptr owner(json_incref(value));
        EXPECT_EQ(value->refcount, 2U);
    }
    EXPECT_EQ(value->refcount, 1U);

    // A move passes the reference on without touching the count, which stays at 2: the test's and
    // target's. moved is left empty, so its destructor, which runs after the json_decref below,
    // releases nothing.
    json_ptr moved(json_incref(value));
    json_ptr target = std::move(moved);
    EXPECT_EQ(value->refcount, 2U);
    target.reset();
    EXPECT_EQ(value->refcount, 1U);
    json_decref(value);

    // Two handles on one reference would release it twice, so a second owner has to be made with
    // json_incref, as above.
    static_assert(!std::is_copy_constructible_v<json_ptr>, "one owner per reference");
}

TEST(CppHandle, ForwardWrappersHandOverTheNewReference)
{
    json_t *const record = json_object();
    ASSERT_NE(record, nullptr);
    json_ptr state = qvjson::job_state(1);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->refcount, 1U);
    // Taken before release() empties the handle, to compare addresses afterwards. The pointer is
    // borrowed: it is valid until the json_decref of record frees the object and its member.
    json_t *const raw = state.get();
    // json_object_set_new steals the reference it is given, and release() gives it up without
    // lowering the count. The value therefore still has a count of 1, now the record's. Passing
    // state.get() here would leave two owners of one reference.
    ASSERT_EQ(json_object_set_new(record, "job_state", state.release()), 0);
    EXPECT_EQ(json_object_get(record, "job_state"), raw);
    EXPECT_EQ(raw->refcount, 1U);
    json_decref(record);
}

TEST(CppHandle, TextIsEmptyForAnythingButAString)
{
    const json_ptr name = qvjson::job_type(2);
    EXPECT_EQ(qvjson::text(name), std::optional<std::string_view>("Restore"));
    EXPECT_EQ(qvjson::text(name.get()), std::optional<std::string_view>("Restore"));
    // An integer is a valid value but not a string, so it reads as empty just as a null pointer
    // and an empty handle do.
    const json_ptr number(json_integer(2));
    EXPECT_EQ(qvjson::text(number), std::nullopt);
    EXPECT_EQ(qvjson::text(nullptr), std::nullopt);
    const json_ptr none;
    EXPECT_EQ(qvjson::text(none), std::nullopt);
    const json_ptr empty(json_string(""));
    EXPECT_EQ(qvjson::text(empty), std::optional<std::string_view>(""));
}

// Which calls compile, as overload resolution sees them: text() takes a
// handle that lives on, or a pointer, and no temporary handle, whose view
// would point into freed memory; the readers take either.
template <typename T, typename = void> struct takes_text : std::false_type {
};
// The specialisation is chosen where the call in decltype is well formed; a call that picks a
// deleted overload is not, and falls back to the false primary. std::declval<T>() yields an rvalue
// for a plain T, so json_ptr stands for a temporary and json_ptr & for a named handle.
template <typename T>
struct takes_text<T, std::void_t<decltype(qvjson::text(std::declval<T>()))>> : std::true_type {
};
static_assert(takes_text<const json_t *>::value && takes_text<json_t *>::value);
static_assert(takes_text<json_ptr &>::value && takes_text<const json_ptr &>::value);
static_assert(!takes_text<json_ptr>::value && !takes_text<json_ptr &&>::value);
// A const temporary would also bind to const json_ptr &, the overload for named handles, so the
// refusal has to cover const rvalues as well as plain ones.
static_assert(!takes_text<const json_ptr>::value && !takes_text<const json_ptr &&>::value);

template <typename T, typename = void> struct takes_reader : std::false_type {
};
// The four calls are joined by commas into one expression, so the trait is true when all of them
// compile and false as soon as one does not.
template <typename T>
struct takes_reader<T, std::void_t<decltype(qvjson::job_state_value(std::declval<T>()),
                                            qvjson::timestamp_value(std::declval<T>()),
                                            qvjson::timestamp_seconds(std::declval<T>()),
                                            qvjson::timestamp_time_point(std::declval<T>()))>>
    : std::true_type {
};
static_assert(takes_reader<const json_t *>::value && takes_reader<const json_ptr &>::value);
static_assert(takes_reader<json_ptr>::value,
              "a temporary handle is fine where the result is a value");

/* ---- Code converters ------------------------------------------------------------- */

// The wrappers of each kind of the registry; the test below checks that
// they are those of the kinds with a file of expected names, no more and no
// fewer.
struct Wrappers {
    // The stem as text, for instance "job_state". It is the key that joins a row to the file of
    // expected names and to the name in qvjson::kinds.
    const char *kind;
    json_ptr (*forward)(int) noexcept;
    // This member and the next are filled from one overloaded name. The parameter type of the
    // pointer picks the overload, so the two members hold different functions.
    int (*reverse)(const json_t *) noexcept;
    int (*reverse_handle)(const json_ptr &) noexcept;
    std::optional<int> (*parse)(const json_t *) noexcept;
    std::optional<int> (*parse_handle)(const json_ptr &) noexcept;
    // What reverse returns for null, for a value that is not a string and for an unknown name. The
    // parse members return std::nullopt in those cases.
    int fallback;
};

// Builds one row from a stem: job_state gives "job_state", qvjson::job_state, and job_state_value
// and job_state_parse twice each. The repeated names are not redundant, since each takes the
// overload that fits its member. The initialisers follow the order of the members of Wrappers, and
// the trailing comma separates the rows.
#define QVJSON_TEST_WRAPPERS(stem, fallback)                                                       \
  Wrappers{#stem,                                                                                  \
           qvjson::stem,                                                                           \
           qvjson::stem##_value,                                                                   \
           qvjson::stem##_value,                                                                   \
           qvjson::stem##_parse,                                                                   \
           qvjson::stem##_parse,                                                                   \
           fallback},
// The rows stand in the order of QVJSON_KIND_LIST, which matters because a later test compares
// them with qvjson::kinds index by index.
const Wrappers wrappers[] = {QVJSON_KIND_LIST(QVJSON_TEST_WRAPPERS)};
#undef QVJSON_TEST_WRAPPERS

TEST(CppConverters, TheWrappersAreThoseOfEveryKind)
{
    std::set<std::string> kinds;
    for (const auto &[kind, names] : qvtest::expected_names())
        kinds.insert(kind);
    std::set<std::string> wrapped;
    for (const Wrappers &pair : wrappers)
        wrapped.insert(pair.kind);
    EXPECT_EQ(wrapped, kinds);
    // A set swallows duplicates, so the comparison above would miss a kind listed twice. Equal
    // sizes show that the names in the rows are distinct.
    EXPECT_EQ(wrapped.size(), std::size(wrappers));
}

// qvjson::kinds names each kind with its own converters and fallback.
TEST(CppConverters, TheListOfKindsHoldsEachKindsOwnConverters)
{
    // Fatal, because the loop takes its bound from wrappers and uses it to index qvjson::kinds.
    ASSERT_EQ(std::size(qvjson::kinds), std::size(wrappers));
    for (std::size_t i = 0; i < std::size(wrappers); ++i) {
        const qvjson::kind &kind = qvjson::kinds[i];
        EXPECT_EQ(kind.name, wrappers[i].kind);
        // Function addresses are compared, not results. A row holding another kind's converter is
        // caught even where both kinds would give the same text for a code.
        EXPECT_EQ(kind.encode, wrappers[i].forward) << kind.name;
        EXPECT_EQ(kind.decode.read, wrappers[i].reverse) << kind.name;
        EXPECT_EQ(kind.parse.read, wrappers[i].parse) << kind.name;
        EXPECT_EQ(kind.fallback, wrappers[i].fallback) << kind.name;
    }
}

// The list's reader takes what the kind's own readers take: a handle, a
// borrowed pointer, NULL.
TEST(CppConverters, TheListsReaderTakesAHandleOrAPointer)
{
    for (const qvjson::kind &kind : qvjson::kinds) {
        SCOPED_TRACE(std::string(kind.name));
        // Code 1 need not have a name in each kind: a code without one is written as "UnknownValue
        // 1", which reads back as 1 too.
        const json_ptr text = kind.encode(1);
        ASSERT_TRUE(text);
        EXPECT_EQ(kind.decode(text), 1);
        EXPECT_EQ(kind.decode(text.get()), 1);
        EXPECT_EQ(kind.decode(json_ptr()), kind.fallback);
        EXPECT_EQ(kind.decode(nullptr), kind.fallback);
    }
}

// Compares the characters, as kind is a std::string, and returns a pointer into the static array,
// valid for the whole run. A kind without a row gives nullptr, which the caller has to check
// before use.
const Wrappers *wrappers_of(const std::string &kind)
{
    for (const Wrappers &entry : wrappers) {
        if (kind == entry.kind)
            return &entry;
    }
    return nullptr;
}

// Each wrapper pair converts as its kind's names say: the names of its own
// table and reserved codes, the unknown-value forms of the other codes, one
// fallback for anything that is not a text of the kind; the reader of a
// handle as the reader of its pointer.
TEST(CppConverters, EachWrapperPairConvertsItsOwnKind)
{
    for (const auto &[kind, names] : qvtest::expected_names()) {
        SCOPED_TRACE(kind);
        const Wrappers *const pair = wrappers_of(kind);
        ASSERT_NE(pair, nullptr);
        const std::map<int, std::string> named = qvtest::read_table(kind);
        // begin() and rbegin() are dereferenced below, which an empty map does not allow.
        ASSERT_FALSE(named.empty());
        // The ends of int check that the number in the unknown-value form is written and read
        // without overflow, for instance "UnknownValue -2147483648".
        std::vector<int> codes = {INT_MIN, INT_MAX};
        // Walks the whole span of the table and two codes past either end, so that gaps between
        // named codes are tried as well. A table from 0 to 9 would give the codes -2 to 11.
        for (int code = named.begin()->first - 2; code <= named.rbegin()->first + 2; ++code)
            codes.push_back(code);
        for (const int code : codes) {
            const auto name = named.find(code);
            const std::string expected =
                name != named.end() ? name->second : "UnknownValue " + std::to_string(code);
            const json_ptr json = pair->forward(code);
            ASSERT_TRUE(json);
            EXPECT_EQ(qvjson::text(json), std::optional<std::string_view>(expected)) << code;
            EXPECT_EQ(pair->reverse(json.get()), code);
            EXPECT_EQ(pair->reverse_handle(json), code);
            // An empty optional is unequal to any int, so this comparison checks at once that the
            // parse succeeded and that the code is right.
            EXPECT_EQ(pair->parse(json.get()), code);
            EXPECT_EQ(pair->parse_handle(json), code);
        }
        const int fallback = pair->fallback;
        // The fallback can also be the code of a real text. With a fallback of -1, reverse gives
        // -1 both for the text of code -1 and for null, while parse gives -1 for the first and
        // std::nullopt for the second.
        EXPECT_EQ(pair->reverse(nullptr), fallback);
        EXPECT_EQ(pair->reverse_handle(json_ptr()), fallback);
        // The temporary handle lives until the end of the full expression, by which time the
        // reader has returned its int, and it then frees the integer.
        EXPECT_EQ(pair->reverse_handle(json_ptr(json_integer(1))), fallback);
        EXPECT_EQ(pair->reverse_handle(string_value("no such name")), fallback);
        EXPECT_EQ(pair->parse(nullptr), std::nullopt);
        EXPECT_EQ(pair->parse_handle(json_ptr()), std::nullopt);
        EXPECT_EQ(pair->parse_handle(json_ptr(json_integer(1))), std::nullopt);
        EXPECT_EQ(pair->parse_handle(string_value("no such name")), std::nullopt);
    }
}

// A kind written out with the four members of 1.0 still compiles, without
// a reader that reports failure.
TEST(CppConverters, AKindOfTheFirstReleaseStillCompiles)
{
    // Written as 1.0's callers wrote it, the reader without braces of its
    // own, which clang's -Wmissing-braces would stop under -Werror.
#ifdef __clang__
#  pragma clang diagnostic push
#  pragma clang diagnostic ignored "-Wmissing-braces"
#endif
    // With the inner braces left out, the reader initialises the first member of decode and -1
    // goes on to fallback. Members without an initialiser take their default, so parse is null
    // here. New members of qvjson::kind therefore have to come after these four.
    constexpr qvjson::kind old{"job_state", qvjson::job_state, qvjson::job_state_value, -1};
    constexpr qvjson::kind of_1_1{"job_state", qvjson::job_state, qvjson::job_state_value, -1,
                                  qvjson::job_state_parse};
#ifdef __clang__
#  pragma clang diagnostic pop
#endif
    // parse must be compared with nullptr before it is called on such a kind. names() needs no
    // check, as it gives an empty range when no list was supplied.
    EXPECT_EQ(old.parse, nullptr);
    EXPECT_TRUE(old.names().empty());
    EXPECT_EQ(of_1_1.parse(qvjson::job_state(1)), 1);
    EXPECT_TRUE(of_1_1.names().empty());
}

// The names of each kind as a range: those of json_<stem>_names, the same
// entries at the same addresses, through the kind's wrapper and through
// qvjson::kinds alike.
TEST(CppNames, TheRangeOfAKindIsItsListOfNames)
{
// Each expansion is a block of its own, so count, first and range can be declared again for the
// next kind. Comparing addresses shows that the range views the C list itself rather than a copy.
// fallback is unused but is part of the form the list macro calls.
#define QVJSON_TEST_NAMES(stem, fallback)                                                          \
  {                                                                                                \
    std::size_t count = 0;                                                                         \
    const qvjson_name *const first = json_##stem##_names(&count);                                  \
    const qvjson::name_range range = qvjson::stem##_names();                                       \
    EXPECT_EQ(range.begin(), first) << #stem;                                                      \
    EXPECT_EQ(range.size(), count) << #stem;                                                       \
    EXPECT_FALSE(range.empty()) << #stem;                                                          \
  }
    QVJSON_KIND_LIST(QVJSON_TEST_NAMES)
#undef QVJSON_TEST_NAMES
    for (const qvjson::kind &kind : qvjson::kinds) {
        SCOPED_TRACE(std::string(kind.name));
        const std::map<int, std::string> expected = qvtest::read_table(std::string(kind.name));
        std::map<int, std::string> found;
        for (const qvjson_name &name : kind.names()) {
            EXPECT_EQ(qvjson::name_text(name), name.text);
            const json_ptr json = kind.encode(name.code);
            EXPECT_EQ(qvjson::text(json), qvjson::name_text(name));
            EXPECT_EQ(kind.parse(json), name.code);
            found.emplace(name.code, name.text);
        }
        // Comparing whole maps fails both for a name missing from the range and for one that the
        // expected table lacks.
        EXPECT_EQ(found, expected);
        const qvjson::name_range range = kind.names();
        // Taking the address works because operator[] returns a reference into the array; one past
        // the last entry must then be end(). The range has to have entries, as size() - 1 wraps
        // around at zero.
        EXPECT_EQ(&range[range.size() - 1] + 1, range.end());
    }
    const qvjson::name_range states = qvjson::job_state_names();
    // The indexes are positions in the list, not codes. Entry 0 is a reserved name and entry 4 an
    // ordinary one, which pins down that a reserved entry leads the list.
    EXPECT_TRUE(qvjson::is_reserved(states[0]));
    EXPECT_EQ(qvjson::name_text(states[0]), "Deleted");
    EXPECT_FALSE(qvjson::is_reserved(states[4]));
    EXPECT_EQ(qvjson::name_text(states[4]), "Queued");
}

TEST(CppVersion, IsThatOfTheLoadedLibrary)
{
    EXPECT_EQ(qvjson::version(), std::string_view(qvjson_version_str()));
    // The line above compares with the string the library returns, this one with the macro
    // compiled in from the header. Both hold only when header and library are of the same version.
    EXPECT_EQ(qvjson::version(), QVJSON_VERSION_STRING);
}

TEST(CppConverters, StatusGivesTheMessageOrTheUnknownValueForm)
{
    const json_ptr known = qvjson::ec_status(0);
    // The expected message is asked of getECmsg rather than written out, so the test does not
    // depend on its wording.
    EXPECT_EQ(qvjson::text(known), std::optional<std::string_view>(getECmsg(0)));
    const json_ptr unknown = qvjson::ec_status(-1);
    EXPECT_EQ(qvjson::text(unknown), std::optional<std::string_view>("UnknownValue -1"));
}

/* ---- Times --------------------------------------------------------------------- */

std::optional<std::string> text_of(const json_ptr &json)
{
    const std::optional<std::string_view> text = qvjson::text(json);
    if (!text)
        return std::nullopt;
    // Copies the characters, so the result outlives the handle. That is why text_of can be called
    // on a temporary, which qvjson::text refuses: inside this function the parameter is a named
    // handle.
    return std::string(*text);
}

TEST(CppTimes, TimestampWritesAtThePrecisionGiven)
{
    const struct timeval start = {1370088000, 250000};
    EXPECT_EQ(text_of(qvjson::timestamp(start)), "2013-06-01 12:00:00.250000 UTC");
    EXPECT_EQ(text_of(qvjson::timestamp(start, 0)), "2013-06-01 12:00:00 UTC");
    EXPECT_EQ(text_of(qvjson::timestamp(start, 3)), "2013-06-01 12:00:00.250 UTC");
    // A timeval holds no more than microseconds, so asking for nine digits still gives six, with
    // no padding zeros.
    EXPECT_EQ(text_of(qvjson::timestamp(start, 9)), "2013-06-01 12:00:00.250000 UTC");
    // A time_t has no fraction, and this overload writes none: the text ends at the seconds, where
    // a timeval gets six digits by default.
    EXPECT_EQ(text_of(qvjson::timestamp(std::time_t{1000000000})), "2001-09-09 01:46:40 UTC");
    EXPECT_EQ(text_of(qvjson::timestamp(std::time_t{-1})), "1969-12-31 23:59:59 UTC");

    // No text: an empty handle.
    const struct timeval beyond_a_second = {0, 1000000};
    // Microseconds have to lie from 0 to 999999. A full million is refused, not carried into the
    // next second.
    EXPECT_FALSE(qvjson::timestamp(beyond_a_second));
    const struct timeval negative = {0, -1};
    EXPECT_FALSE(qvjson::timestamp(negative, 3));
}

// A number of seconds with a fraction does not compile: it would be taken
// as a time_t and lose the fraction.
template <typename T, typename = void> struct writes_timestamp : std::false_type {
};
template <typename T>
struct writes_timestamp<T, std::void_t<decltype(qvjson::timestamp(std::declval<T>()))>>
    : std::true_type {
};
// An int is accepted because it converts to time_t without losing anything; the floating types
// below are the ones kept out.
static_assert(writes_timestamp<std::time_t>::value && writes_timestamp<int>::value);
static_assert(writes_timestamp<struct timeval>::value);
static_assert(writes_timestamp<std::chrono::system_clock::time_point>::value);
static_assert(!writes_timestamp<double>::value && !writes_timestamp<float>::value &&
              !writes_timestamp<long double>::value);

bool same(const std::optional<struct timeval> &tv, time_t seconds, long microseconds);

// Written with the default precision, every timeval reads back as it was.
TEST(CppTimes, ATimevalWrittenAndReadBackKeepsItsMicroseconds)
{
    // The fixed seed repeats the same times on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937_64 random(5);
    // The upper end is 9999-12-31 23:59:59. It must not be raised: the writer goes on past that
    // year, but the readers refuse year 10000, as a later test shows, and the round trip would
    // fail.
    std::uniform_int_distribution<std::time_t> seconds(-62135596800, 253402300799);  // 1-9999
    std::uniform_int_distribution<long> microseconds(0, 999999);
    for (int i = 0; i < 20000; ++i) {
        struct timeval tv {};
        tv.tv_sec = seconds(random);
        tv.tv_usec = microseconds(random);
        const json_ptr json = qvjson::timestamp(tv);
        ASSERT_TRUE(json);
        // The text is dereferenced for the message without a check, which the ASSERT_TRUE above
        // makes valid.
        ASSERT_TRUE(same(qvjson::timestamp_value(json), tv.tv_sec, tv.tv_usec)) << *text_of(json);
    }
}

// An empty optional ends the test at the first operand, so tv is not dereferenced and a failed
// read counts as different from any time.
bool same(const std::optional<struct timeval> &tv, time_t seconds, long microseconds)
{
    return tv && tv->tv_sec == seconds && tv->tv_usec == microseconds;
}

TEST(CppTimes, ReadersTellAFailureApartFromTheSecondBeforeTheEpoch)
{
    // This text is the time -1, the value that C time functions such as mktime return for failure.
    // Here it must come back as an optional that holds -1, distinct from an empty one.
    const json_ptr last_second = string_value("1969-12-31 23:59:59 UTC");
    EXPECT_TRUE(same(qvjson::timestamp_value(last_second.get()), -1, 0));
    EXPECT_TRUE(same(qvjson::timestamp_value(last_second), -1, 0));
    EXPECT_EQ(qvjson::timestamp_seconds(last_second.get()), std::optional<std::time_t>(-1));
    EXPECT_EQ(qvjson::timestamp_seconds(last_second), std::optional<std::time_t>(-1));
    EXPECT_EQ(qvjson::timestamp_time_point(last_second),
              std::chrono::system_clock::time_point(std::chrono::seconds(-1)));

    const json_ptr fraction = string_value("2013-06-01 12:00:00.1234567 UTC");
    // The reader takes more than six digits and cuts the rest: .1234567 gives 123456 microseconds,
    // where rounding would give 123457.
    EXPECT_TRUE(same(qvjson::timestamp_value(fraction.get()), 1370088000, 123456));
    EXPECT_EQ(qvjson::timestamp_seconds(fraction.get()), std::optional<std::time_t>(1370088000));

    std::vector<json_ptr> unreadable;
    // The inputs with no time in them: an empty handle, a value that is not a string, a text that
    // is no date, a date without its " UTC", and a year of five digits.
    unreadable.emplace_back(nullptr);
    unreadable.emplace_back(json_integer(0));
    for (const char *text : {"yesterday", "2013-06-01 12:00:00", "10000-01-01 00:00:00 UTC"})
        unreadable.push_back(string_value(text));
    for (const json_ptr &json : unreadable) {
        EXPECT_FALSE(qvjson::timestamp_value(json.get()).has_value());
        EXPECT_FALSE(qvjson::timestamp_value(json).has_value());
        EXPECT_EQ(qvjson::timestamp_seconds(json.get()), std::nullopt);
        EXPECT_EQ(qvjson::timestamp_seconds(json), std::nullopt);
        EXPECT_EQ(qvjson::timestamp_time_point(json), std::nullopt);
        EXPECT_EQ(qvjson::timestamp_time_point<std::chrono::seconds>(json.get()), std::nullopt);
    }
}

/* ---- std::chrono ------------------------------------------------------------------ */

namespace chrono = std::chrono;
// The aliases below pick awkward ticks. hours32 and seconds32 have counts of 32 bits,
// useconds_unsigned cannot go below 1970, and a tick of thirds or frames is not a whole number of
// microseconds.
template <typename Duration> using sys_time = chrono::time_point<chrono::system_clock, Duration>;
using hours32 = chrono::duration<std::int32_t, std::ratio<3600>>;
using seconds32 = chrono::duration<std::int32_t>;
using useconds_unsigned = chrono::duration<std::uint64_t, std::micro>;
using thirds = chrono::duration<long long, std::ratio<1, 3>>;
using frames = chrono::duration<long long, std::ratio<1001, 30000>>;

// Time points of every kind of period written at the default precision, six
// digits, cut towards the past.
TEST(CppChrono, TimePointsOfAnyDurationAreWrittenToTheMicrosecond)
{
    // Each row holds a finished conversion and the text it must have; std::nullopt expects an
    // empty handle. Negative times show the direction of the cut: thirds(-1) is -333333.33
    // microseconds, which goes down to -333334 and so to .666666 of the second before.
    // hours32(380580) is 1370088000 seconds, whose microseconds no longer fit the 32 bits of its
    // count.
    const struct {
        json_ptr json;
        std::optional<std::string> text;
    } cases[] = {
        {qvjson::timestamp(sys_time<chrono::nanoseconds>(chrono::nanoseconds(1370088000250000999))),
         "2013-06-01 12:00:00.250000 UTC"},
        {qvjson::timestamp(sys_time<chrono::nanoseconds>(chrono::nanoseconds(-1))),
         "1969-12-31 23:59:59.999999 UTC"},
        {qvjson::timestamp(sys_time<chrono::microseconds>(chrono::microseconds(-1500000))),
         "1969-12-31 23:59:58.500000 UTC"},
        {qvjson::timestamp(sys_time<chrono::milliseconds>(chrono::milliseconds(1370088000250)), 3),
         "2013-06-01 12:00:00.250 UTC"},
        {qvjson::timestamp(sys_time<chrono::seconds>(chrono::seconds(1370088000)), 0),
         "2013-06-01 12:00:00 UTC"},
        {qvjson::timestamp(sys_time<chrono::hours>(chrono::hours(-1))),
         "1969-12-31 23:00:00.000000 UTC"},
        {qvjson::timestamp(sys_time<hours32>(hours32(380580))), "2013-06-01 12:00:00.000000 UTC"},
        {qvjson::timestamp(sys_time<thirds>(thirds(-1))), "1969-12-31 23:59:59.666666 UTC"},
        {qvjson::timestamp(sys_time<frames>(frames(1))), "1970-01-01 00:00:00.033366 UTC"},
        {qvjson::timestamp(sys_time<useconds_unsigned>(useconds_unsigned(1370088000250000))),
         "2013-06-01 12:00:00.250000 UTC"},
        // Seconds beyond what microseconds in 64 bits hold still have a text.
        {qvjson::timestamp(sys_time<chrono::seconds>(chrono::seconds(67767976233532799))),
         "2147483647-12-31 23:59:59.000000 UTC"},
        // No text: beyond the calendar, beyond time_t.
        {qvjson::timestamp(sys_time<chrono::seconds>(chrono::seconds(67767976233532800))),
         std::nullopt},
        {qvjson::timestamp(sys_time<chrono::hours>(chrono::hours::max())), std::nullopt},
        {qvjson::timestamp(sys_time<chrono::hours>(chrono::hours::min())), std::nullopt},
        {qvjson::timestamp(sys_time<useconds_unsigned>(useconds_unsigned::max())), std::nullopt},
    };
    // text_of turns an empty handle into std::nullopt, so rows with and without a text share one
    // comparison.
    for (const auto &c : cases)
        EXPECT_EQ(text_of(c.json), c.text);
}

TEST(CppChrono, TimestampsAreReadIntoTimePointsOfAnyDuration)
{
    const json_ptr quarter = string_value("2013-06-01 12:00:00.25 UTC");
    const json_ptr before = string_value("1969-12-31 23:59:59.5 UTC");
    const json_ptr far = string_value("9999-12-31 23:59:59.999999 UTC");
    const json_ptr early = string_value("-999-01-01 00:00:00 UTC");

    // Without a template argument the result has the system clock's own duration.
    EXPECT_EQ(qvjson::timestamp_time_point(quarter),
              chrono::system_clock::time_point(chrono::milliseconds(1370088000250)));
    EXPECT_EQ(qvjson::timestamp_time_point<chrono::nanoseconds>(quarter),
              sys_time<chrono::nanoseconds>(chrono::nanoseconds(1370088000250000000)));
    EXPECT_EQ(qvjson::timestamp_time_point<chrono::seconds>(quarter),
              sys_time<chrono::seconds>(chrono::seconds(1370088000)));
    // Cut towards the past, as floor() does.
    EXPECT_EQ(qvjson::timestamp_time_point<chrono::seconds>(before),
              sys_time<chrono::seconds>(chrono::seconds(-1)));
    // Half a second before the epoch lies in the hour that began at 23:00, hour -1. Cutting
    // towards zero would give hour 0, which is after the time read.
    EXPECT_EQ(qvjson::timestamp_time_point<chrono::hours>(before),
              sys_time<chrono::hours>(chrono::hours(-1)));
    // -0.5 s is -1.5 thirds, which goes down to -2, not up to -1.
    EXPECT_EQ(qvjson::timestamp_time_point<thirds>(before), sys_time<thirds>(thirds(-2)));
    // Empty where the ticks do not hold the time: nanoseconds in 64 bits end
    // in 2262, seconds in 32 bits in 2038, and unsigned ones start at 1970.
    EXPECT_EQ(qvjson::timestamp_time_point<chrono::nanoseconds>(far), std::nullopt);
    // 253402300799999999 microseconds fit in 64 bits, whose largest value is about 9.2e18; the
    // same time in nanoseconds, about 2.5e20, does not.
    EXPECT_EQ(qvjson::timestamp_time_point<chrono::microseconds>(far),
              sys_time<chrono::microseconds>(chrono::microseconds(253402300799999999)));
    EXPECT_EQ(qvjson::timestamp_time_point<seconds32>(far), std::nullopt);
    // The time is -500000 microseconds. Converted to an unsigned count it would wrap to a huge
    // positive one, so the sign has to be checked first.
    EXPECT_EQ(qvjson::timestamp_time_point<useconds_unsigned>(before), std::nullopt);
    EXPECT_EQ(qvjson::timestamp_time_point<chrono::nanoseconds>(early), std::nullopt);
    // The reader accepts a negative year. The same time in nanoseconds is about -9.4e19, below the
    // lowest 64-bit value, hence the empty result above.
    EXPECT_EQ(qvjson::timestamp_time_point<chrono::seconds>(early),
              sys_time<chrono::seconds>(chrono::seconds(-93692592000)));
}

// Against std::chrono's own floor, on nanosecond and millisecond times over
// the whole range of nanoseconds: written at six digits and read back, a
// time is its microseconds.
TEST(CppChrono, WrittenAndReadBackATimePointIsItsFloorToTheMicrosecond)
{
    std::mt19937_64 random(7);
    std::uniform_int_distribution<long long> ticks(std::numeric_limits<long long>::min(),
                                                   std::numeric_limits<long long>::max());
    for (int i = 0; i < 20000; ++i) {
        const sys_time<chrono::nanoseconds> time{chrono::nanoseconds(ticks(random))};
        // chrono::floor and not time_point_cast, which cuts towards zero: for -1 ns the floor is
        // -1 microsecond, the cast 0. The two differ for times before 1970 that are not whole
        // microseconds.
        const auto expected = chrono::floor<chrono::microseconds>(time);
        const json_ptr json = qvjson::timestamp(time);
        ASSERT_TRUE(json);
        EXPECT_EQ(qvjson::timestamp_time_point<chrono::microseconds>(json), expected)
            << *text_of(json);
        const auto nanoseconds = qvjson::timestamp_time_point<chrono::nanoseconds>(json);
        ASSERT_TRUE(nanoseconds.has_value()) << *text_of(json);
        // The conversion back to nanoseconds multiplies by 1000, so the digits lost in writing
        // read as zeros.
        EXPECT_EQ(*nanoseconds, sys_time<chrono::nanoseconds>(expected));
        // The milliseconds can be checked against the original time, because taking the floor to
        // microseconds and then to milliseconds gives the same result as taking it in one step.
        EXPECT_EQ(qvjson::timestamp_time_point<chrono::milliseconds>(json),
                  chrono::floor<chrono::milliseconds>(time));
    }
}

}  // namespace

// The compiled field map frees itself; a refused one is empty, with its
// reason.
TEST(CppRecords, MapOwnedAndCategoriesNamed)
{
    // The source below holds a pointer to these characters and their length, not a copy, so the
    // string is a named variable that outlives the call to compile_map.
    const std::string field = "/jobs/*/state=job_state";
    const qvjson_map_source source = {
        QVJSON_SOURCE_FIELD, field.data(), field.size(), nullptr, 0, 0};
    const qvjson::record_map map = qvjson::compile_map(&source, 1);
    ASSERT_TRUE(map);
    EXPECT_EQ(qvjson_map_size(map.get()), 1U);
    const qvjson_map_source bad = {QVJSON_SOURCE_FIELD, "x", 1, nullptr, 0, 0};
    // The error argument is optional: the call above leaves it out. Here the handle says that the
    // map was refused, and error.code says why.
    qvjson_map_error error{};
    EXPECT_FALSE(qvjson::compile_map(&bad, 1, &error));
    EXPECT_EQ(error.code, QVJSON_MAP_BAD_FIELD);
    EXPECT_EQ(qvjson::category_name(QVJSON_FINDING_NOT_CANONICAL), "not-canonical");
    EXPECT_EQ(qvjson::category_name(0), "");
}
