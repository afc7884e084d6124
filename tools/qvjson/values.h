// SPDX-License-Identifier: MIT
// Values as the tool reads them from its arguments and input lines, and as
// it prints them.
#pragma once

#include "qvjson.hpp"

#include <cstddef>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace qvcli {

// A value read from the command line, or why it does not read.
template <typename T> struct Parsed {
    std::optional<T> value;
    std::string problem;  // set where value is empty
};

// A decimal integer within int: an optional sign and digits, nothing else.
Parsed<int> parse_code(std::string_view text);

// A number of fraction digits: decimal digits within size_t.  Its message
// names keep, the other argument that --precision takes.
Parsed<std::size_t> parse_precision(std::string_view text);

// A time given as SECONDS[.FRACTION], and how many fraction digits it has.
struct Seconds {
    struct timeval tv;
    std::size_t fraction_digits;
};

// A time as SECONDS[.FRACTION], a decimal number of seconds since the epoch
// (negative before it), with digits before the point, after it or both
// (5., .25 and -.25 read).  Fraction digits after the sixth are dropped.
Parsed<Seconds> parse_seconds(std::string_view text);

// A text as a JSON string: a text that starts with a double quote is a JSON
// string literal, any other text is taken as it stands.
Parsed<qvjson::json_ptr> parse_text(std::string_view text);

// A number as text, in a buffer of its own.
struct Digits {
    char text[32];
    std::size_t size;
    std::string_view view() const noexcept { return {text, size}; }
};

Digits decimal(long long number) noexcept;

// The time cut towards the past to places fraction digits (0 to 6), as
// the timestamp writers cut it: {-1, 250000} to one place is {-1, 200000}.
struct timeval cut_to(const struct timeval &tv, std::size_t places) noexcept;

// A time as the decimal number of seconds parse_seconds reads, cut to
// places fraction digits (above 6 means 6), and without the point for 0:
// {-2, 500000} is "-1.500000", to no places "-2".
Digits seconds_text(const struct timeval &tv, std::size_t places = 6) noexcept;

// text quoted for a message: in double quotes, with quotes and backslashes
// escaped, control characters and bytes that are not UTF-8 as \xHH, and
// characters that would not show or would reorder the line (format and
// bidirectional characters, private use, other invisible ones) as
// \u{hex}.  A text that would take more than 80 characters between the
// quotes is cut to what fits, then "…" and its length: "abc"… (104857600
// bytes).  With length, text is the start of a value of that many bytes.
std::string quoted(std::string_view text);
std::string quoted(std::string_view text, std::size_t length);

// Text that another library made, such as jansson's "'[' or '{' expected
// near '...'", which quotes the input's bytes as they stand, shown in a
// message as quoted() shows a value, whole and without quotes: control
// characters and bytes that are not UTF-8 as \xHH, invisible and
// reordering characters as \u{hex}, a backslash as \\.
std::string escaped_text(std::string_view text);

// The JSON text of a value, on one line unless flags say otherwise; "null"
// for NULL.  Every JSON value that the tool makes with jansson is printed
// through it (numbers and timestamp texts, which need no escape, are
// written as they stand).  bad_alloc where any part of the text could not
// be made: the text is never printed short.
std::string json_text(const json_t *json, std::size_t flags = JSON_COMPACT);
// The same into text, whose storage is kept from call to call.
void json_text(const json_t *json, std::size_t flags, std::string &text);

// json, owned; bad_alloc where it is NULL, as jansson's constructors
// return it where memory is exhausted.
qvjson::json_ptr checked(json_t *json);

// Stores value under key, the object taking it over; bad_alloc where value
// is NULL or cannot be stored.
void put(const qvjson::json_ptr &object, const char *key, qvjson::json_ptr value);

// Whether text is UTF-8 throughout.
bool utf8_valid(std::string_view text);

// The proleptic Gregorian calendar, as the converters count it.
constexpr bool leap_year(long long year) noexcept
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The days of each month of a year that is not a leap year.
inline constexpr int common_month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The days of month (1 to 12) in year.
constexpr int month_days(long long year, int month) noexcept
{
    return common_month_days[month - 1] + (month == 2 && leap_year(year) ? 1 : 0);
}

// The years the timestamp writers can write: the year and the year - 1900
// of the calendar record are ints.
constexpr long long year_max = std::numeric_limits<int>::max();
constexpr long long year_min = std::numeric_limits<int>::min() + 1900LL;

// What a message says after a quoted text that the reader does not take.
constexpr const char *not_a_timestamp =
    " is not a timestamp text (YYYY-MM-DD HH:MM:SS[.FRACTION] UTC, such as "
    "\"2013-06-01 12:00:00.250 UTC\")";

// What a message says after the quoted text that the reader refused: where
// time_t has 32 bits, a usual text of a time beyond it is told apart from
// one that is not a timestamp; else not_a_timestamp.
std::string refusal_of(std::string_view text);

// The calendar of both below is the base library's, the converters' own,
// never the C library's gmtime_r, which counts the leap seconds of a zone
// such as right/UTC that TZ names: the tool's results depend neither on
// TZ nor on the locale.

// The year of the time where the writers have a text for it: where its
// year is in range.
std::optional<long long> timestamp_year(std::time_t seconds) noexcept;

// The years whose texts the reader takes back: it reads at most four
// characters of the year, its sign included.
constexpr long long read_year_min = -999;
constexpr long long read_year_max = 9999;

// A time's timestamp text with digits fraction digits, or why it has none;
// and a warning where the reader does not take the text back.  The problem
// and the warning are what a message says after the time as it shows it.
struct Stamp {
    qvjson::json_ptr text;  // a JSON string; empty where problem is set
    std::string problem;
    std::string warning;
};
Stamp timestamp_text(const struct timeval &tv, std::size_t digits);

// The number of fraction digits of a timestamp text that reads: what lies
// between its point and " UTC", up to six.
std::size_t fraction_digits(std::string_view text) noexcept;

// The fewest fraction digits that hold the microseconds (0 to 999999).
std::size_t fraction_digits(long microseconds) noexcept;

// Where the calendar fields of a timestamp text lie outside their ranges
// (2013-02-30, month 13, 23:59:60) and the reader carries them over into
// the time seconds: what the text says and what it became.  Empty where
// the fields are the time's own.
std::string carry_note(std::string_view text, std::time_t seconds);

}  // namespace qvcli
