/* SPDX-License-Identifier: MIT */
#include "values.h"

#include "qvrecord.hpp"
#include "qvtimestamp.hpp"

#include "qvbase.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <new>
#include <system_error>

namespace qvcli {

namespace {

constexpr long microseconds_per_second = 1000000;
constexpr std::size_t microsecond_digits = 6;

constexpr bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool all_digits(std::string_view text)
{
    for (const char c : text) {
        if (!is_digit(c))
            return false;
    }
    return !text.empty();
}

// An optional sign and at least one digit, the form every number takes here.
bool is_integer(std::string_view text)
{
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    return all_digits(text);
}

// value as a To, where the two are one type on some machines and not on
// others (size_t and std::uint64_t): -Wuseless-cast does not flag a cast in
// a template.
template <typename To, typename From> constexpr To narrow(From value)
{
    return static_cast<To>(value);
}

// from_chars over the whole of text, which is_integer accepted; it takes a
// minus sign but no plus sign.
template <typename T> std::errc whole_number(std::string_view text, T &value)
{
    if (text.front() == '+')
        text.remove_prefix(1);
    const char *const end = text.data() + text.size();
    return std::from_chars(text.data(), end, value).ec;
}

// The length of the UTF-8 sequence at the start of text, 0 where it is not
// one: a lead byte, as many continuation bytes as it calls for, no longer
// than needed, no surrogate, nothing above U+10FFFF.
std::size_t utf8_sequence(std::string_view text, char32_t &code_point)
{
    return qvrecord::utf8_sequence(text.data(), text.data() + text.size(), code_point);
}

// How a message shows the character at the start of text.
enum class Shown {
    as_is,       // printable UTF-8
    backslash,   // a quote or a backslash, after a backslash
    hex,         // the first byte as \xHH: a control (C0, DEL, C1) or no UTF-8
    code_point,  // \u{...}: an invisible character
};

Shown shown_as(std::string_view text, std::size_t &length, char32_t &code_point)
{
    length = utf8_sequence(text, code_point);
    if (length == 0 || code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0)) {
        length = 1;
        return Shown::hex;
    }
    if (code_point == '"' || code_point == '\\')
        return Shown::backslash;
    // Written as \u{...}: what shows as nothing or changes the text around it.
    return qvrecord::is_invisible(code_point) ? Shown::code_point : Shown::as_is;
}

// A JSON string literal without escapes, as jansson reads it: a quote, text
// with no quote, backslash or control character, a quote at the very end.
// body is the text between the quotes.
bool plain_literal(std::string_view text, std::string_view &body)
{
    if (text.size() < 2 || text.back() != '"')
        return false;
    body = text.substr(1, text.size() - 2);
    for (const char c : body) {
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

// The four hex digits of a \\u escape at the start of text; -1 where there
// are none.
long hex4(std::string_view text)
{
    if (text.size() < 4)
        return -1;
    long value = 0;
    for (const char c : text.substr(0, 4)) {
        const int digit = is_digit(c)              ? c - '0'
                          : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                          : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                   : -1;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

void append_utf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0U | (c >> 6U));
        out += static_cast<char>(0x80U | (c & 0x3FU));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0U | (c >> 12U));
        out += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
        out += static_cast<char>(0x80U | (c & 0x3FU));
    } else {
        out += static_cast<char>(0xF0U | (c >> 18U));
        out += static_cast<char>(0x80U | ((c >> 12U) & 0x3FU));
        out += static_cast<char>(0x80U | ((c >> 6U) & 0x3FU));
        out += static_cast<char>(0x80U | (c & 0x3FU));
    }
}

// The escape after a backslash at text[at], its value appended to out and
// at moved past it.  Empty where it reads, else what is wrong.
std::string read_escape(std::string_view text, std::size_t &at, std::string &out)
{
    if (at >= text.size())
        return "an escape is cut short";
    const char escape = text[at++];
    static constexpr std::string_view plain = "\"\\/bfnrt";
    static constexpr std::string_view meant = "\"\\/\b\f\n\r\t";
    if (const std::size_t which = plain.find(escape); which != std::string_view::npos) {
        out += meant[which];
        return {};
    }
    if (escape != 'u' && escape > ' ' && escape < '\x7f')
        return std::string("\\") + escape + " is not an escape of JSON";
    if (escape != 'u')
        return "a backslash before a character that starts no escape";
    long unit = hex4(text.substr(at));
    if (unit < 0)
        return "\\u needs four hex digits";
    at += 4;
    if (unit >= 0xDC00 && unit <= 0xDFFF)
        return "a low surrogate without a high one";
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        const long low = text.substr(at, 2) == "\\u" ? hex4(text.substr(at + 2)) : -1;
        if (low < 0xDC00 || low > 0xDFFF)
            return "a high surrogate without a low one";
        at += 6;
        unit = 0x10000 + ((unit - 0xD800) << 10U) + (low - 0xDC00);
    }
    append_utf8(out, static_cast<char32_t>(unit));
    return {};
}

// A JSON string literal (RFC 8259) that starts text, white space after it:
// its value into out, the bytes between escapes as they stand.  Empty where
// it reads, else what is wrong.  Read here and not by jansson, which tells
// a failed allocation from bad input by no more than its message.
std::string read_literal(std::string_view text, std::string &out)
{
    std::size_t at = 1;
    for (;;) {
        if (at >= text.size())
            return "no closing quote";
        const char c = text[at++];
        if (c == '"')
            break;
        if (static_cast<unsigned char>(c) < 0x20)
            return "a control character must be escaped";
        if (c != '\\') {
            out += c;
        } else if (std::string why = read_escape(text, at, out); !why.empty()) {
            return why;
        }
    }
    for (const char c : text.substr(at)) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return "text after the closing quote";
    }
    return {};
}

}  // namespace

Parsed<int> parse_code(std::string_view text)
{
    if (!is_integer(text))
        return {std::nullopt, quoted(text) + " is not an integer"};
    int code = 0;
    if (whole_number(text, code) != std::errc()) {
        return {std::nullopt, quoted(text) + " is outside the range of int (" +
                                  std::to_string(std::numeric_limits<int>::min()) + " to " +
                                  std::to_string(std::numeric_limits<int>::max()) + ")"};
    }
    return {code, {}};
}

std::string refusal_of(std::string_view text)
{
    const auto reads = [](const char *other, std::size_t length) {
        const qvjson::json_ptr json(json_stringn(other, length));
        return qvjson::timestamp_value(json).has_value();
    };
    if (qvtimestamp::refused_for_time_t(text.data(), text.size(), reads))
        return qvtimestamp::beyond_time_t;
    return not_a_timestamp;
}

Parsed<std::size_t> parse_precision(std::string_view text)
{
    if (!all_digits(text)) {
        return {std::nullopt,
                quoted(text) + " is neither a number of fraction digits (0 or more) nor keep"};
    }
    // Any number of 64 bits is taken, as where size_t has 64 bits; above 6
    // means 6, so one beyond a smaller size_t is its greatest.
    std::uint64_t precision = 0;
    if (whole_number(text, precision) != std::errc())
        return {std::nullopt, quoted(text) + " is too large a number of fraction digits"};
    constexpr std::uint64_t most = std::numeric_limits<std::size_t>::max();
    return {narrow<std::size_t>(precision < most ? precision : most), {}};
}

Parsed<Seconds> parse_seconds(std::string_view text)
{
    const std::string_view::size_type point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Digits before the point, after it, or both: 5, 5., 5.25, .25, -.25.
    const bool sign_only = whole == "-" || whole == "+" || whole.empty();
    const bool whole_ok = sign_only ? all_digits(fraction) : is_integer(whole);
    if (!whole_ok || (!fraction.empty() && !all_digits(fraction))) {
        return {std::nullopt, quoted(text) + " is not a time in seconds (SECONDS[.FRACTION], "
                                             "such as 1370088000 or -0.25)"};
    }
    const bool negative = !whole.empty() && whole.front() == '-';

    long long seconds = 0;
    if ((!sign_only && whole_number(whole, seconds) != std::errc()) ||
        seconds < std::numeric_limits<std::time_t>::min() ||
        seconds > std::numeric_limits<std::time_t>::max())
        return {std::nullopt, quoted(text) + " is outside the range of time_t"};

    decltype(timeval::tv_usec) microseconds = 0;
    for (std::size_t i = 0; i < microsecond_digits; ++i)
        microseconds = microseconds * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    // Before the epoch the fraction counts backwards from the whole second:
    // -1.25 is 0.75 s after -2.
    if (negative && microseconds != 0) {
        if (seconds == std::numeric_limits<std::time_t>::min())
            return {std::nullopt, quoted(text) + " is outside the range of time_t"};
        --seconds;
        microseconds = microseconds_per_second - microseconds;
    }
    Seconds time{};
    time.tv.tv_sec = static_cast<std::time_t>(seconds);
    time.tv.tv_usec = microseconds;
    time.fraction_digits = fraction.size();
    return {time, {}};
}

Parsed<qvjson::json_ptr> parse_text(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return {std::nullopt, quoted(text) + " holds a NUL byte"};
    const bool literal = !text.empty() && text.front() == '"';
    std::string_view body = text;
    std::string unescaped;
    if (literal && !plain_literal(text, body)) {
        const std::string why = read_literal(text, unescaped);
        if (!why.empty())
            return {std::nullopt, quoted(text) + " is not a JSON string literal (" + why + ")"};
        body = unescaped;
        if (body.find('\0') != std::string_view::npos) {
            return {std::nullopt, quoted(text) + " holds a NUL character (\\u0000), where the "
                                                 "library's texts end"};
        }
    }
    if (!utf8_valid(body))
        return {std::nullopt, quoted(text) + " is not valid UTF-8"};
    qvjson::json_ptr json(json_stringn(body.data(), body.size()));
    if (!json)
        throw std::bad_alloc();
    return {std::move(json), {}};
}

Digits decimal(long long number) noexcept
{
    Digits digits{};
    digits.size = static_cast<std::size_t>(
        std::to_chars(digits.text, digits.text + sizeof digits.text, number).ptr - digits.text);
    return digits;
}

struct timeval cut_to(const struct timeval &tv, std::size_t places) noexcept
{
    long unit = 1;
    for (std::size_t i = places; i < microsecond_digits; ++i)
        unit *= 10;
    struct timeval cut = tv;
    cut.tv_usec -= tv.tv_usec % unit;
    return cut;
}

Digits seconds_text(const struct timeval &tv, std::size_t places) noexcept
{
    places = places < microsecond_digits ? places : microsecond_digits;
    const struct timeval cut = cut_to(tv, places);
    // -1.5 is {-2, 500000}: below zero the whole seconds are one nearer to
    // zero and the fraction counts back from the next second.
    const bool negative = cut.tv_sec < 0;
    const bool borrowed = negative && cut.tv_usec != 0;
    const std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(cut.tv_sec + (borrowed ? 1 : 0))
                 : static_cast<std::uint64_t>(cut.tv_sec);
    auto fraction =
        static_cast<unsigned long>(borrowed ? microseconds_per_second - cut.tv_usec : cut.tv_usec);

    Digits digits{};
    char *out = digits.text;
    if (negative)
        *out++ = '-';
    out = std::to_chars(out, digits.text + sizeof digits.text, magnitude).ptr;
    if (places != 0) {
        char six[microsecond_digits];
        for (std::size_t i = microsecond_digits; i > 0; --i) {
            six[i - 1] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        *out++ = '.';
        out = std::copy(six, six + places, out);
    }
    digits.size = static_cast<std::size_t>(out - digits.text);
    return digits;
}

namespace {

// Appends text to out as messages show it, up to shown_max characters of
// out's own; how much of text that took.  A double quote is escaped where
// quote says so.
std::size_t append_shown(std::string_view text, std::string &out, std::size_t shown_max, bool quote)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t shown = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t sequence = 0;
        char32_t code_point = 0;
        const Shown form = shown_as(text.substr(at), sequence, code_point);
        std::string escape;
        if (form == Shown::hex) {
            const auto byte = static_cast<unsigned char>(text[at]);
            escape = {'\\', 'x', hex[byte >> 4U], hex[byte & 0x0fU]};
        } else if (form == Shown::code_point) {
            char digits[8];
            const auto end = std::to_chars(digits, digits + sizeof digits,
                                           static_cast<std::uint32_t>(code_point), 16)
                                 .ptr;
            escape = "\\u{" + std::string(digits, end) + "}";
        } else if (form == Shown::backslash && (quote || text[at] == '\\')) {
            escape = {'\\', text[at]};
        }
        const std::size_t width = escape.empty() ? 1 : escape.size();
        if (shown + width > shown_max)
            break;
        shown += width;
        if (escape.empty()) {
            out.append(text, at, sequence);
        } else {
            out += escape;
        }
        at += sequence;
    }
    return at;
}

}  // namespace

std::string quoted(std::string_view text, std::size_t length)
{
    static constexpr std::size_t shown_max = 80;
    std::string out = "\"";
    const std::size_t at = append_shown(text, out, shown_max, true);
    out += '"';
    if (at < length)
        out += "\xE2\x80\xA6 (" + std::to_string(length) + " bytes)";
    return out;
}

std::string escaped_text(std::string_view text)
{
    std::string out;
    static_cast<void>(append_shown(text, out, std::string::npos, false));
    return out;
}

std::string quoted(std::string_view text)
{
    return quoted(text, text.size());
}

std::string json_text(const json_t *json, std::size_t flags)
{
    std::string text;
    json_text(json, flags, text);
    return text;
}

void json_text(const json_t *json, std::size_t flags, std::string &text)
{
    text.clear();
    if (json == nullptr) {
        text = "null";
        return;
    }
    // jansson's dumper goes on past a key it could not write, and its
    // parser, which could read the text back to check it, fails in ways
    // of its own where memory is short.  So the text is built here, and
    // any part of it that could not be kept fails the whole.
    struct Dump {
        std::string &text;
        bool failed;
    } dump{text, false};
    const auto append = [](const char *part, std::size_t size, void *data) noexcept -> int {
        auto &into = *static_cast<Dump *>(data);
        try {
            if (!into.failed)
                into.text.append(part, size);
        } catch (const std::bad_alloc &) {
            into.failed = true;
        }
        return into.failed ? -1 : 0;
    };
    if (json_dump_callback(json, append, &dump, flags | JSON_ENCODE_ANY) != 0 || dump.failed)
        throw std::bad_alloc();
}

bool utf8_valid(std::string_view text)
{
    char32_t code_point = 0;
    while (!text.empty()) {
        const std::size_t length = utf8_sequence(text, code_point);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

qvjson::json_ptr checked(json_t *json)
{
    if (json == nullptr)
        throw std::bad_alloc();
    return qvjson::json_ptr(json);
}

void put(const qvjson::json_ptr &object, const char *key, qvjson::json_ptr value)
{
    if (!value || json_object_set_new(object.get(), key, value.release()) != 0)
        throw std::bad_alloc();
}

std::optional<long long> timestamp_year(std::time_t seconds) noexcept
{
    struct tm fields {};
    if (K_gmtime(&seconds, &fields) == nullptr ||
        fields.tm_year > std::numeric_limits<int>::max() - 1900)
        return std::nullopt;
    return fields.tm_year + 1900LL;
}

Stamp timestamp_text(const struct timeval &tv, std::size_t digits)
{
    Stamp stamp;
    const std::optional<long long> year = timestamp_year(tv.tv_sec);
    if (!year) {
        stamp.problem = " has no timestamp text: its year lies outside the calendar's range (" +
                        std::to_string(year_min) + " to " + std::to_string(year_max) + ")";
        return stamp;
    }
    stamp.text = qvjson::timestamp(tv, digits);
    if (!stamp.text)
        throw std::bad_alloc();
    if (*year < read_year_min || *year > read_year_max) {
        stamp.warning = " gives " + std::string(*qvjson::text(stamp.text)) +
                        ", which does not read back: the reader takes the years " +
                        std::to_string(read_year_min) + " to " + std::to_string(read_year_max);
    }
    return stamp;
}

std::size_t fraction_digits(std::string_view text) noexcept
{
    const std::string_view::size_type point = text.rfind('.');
    if (point == std::string_view::npos)
        return 0;
    const std::size_t digits = text.size() - std::string_view(" UTC").size() - point - 1;
    return digits < 6 ? digits : 6;
}

std::size_t fraction_digits(long microseconds) noexcept
{
    std::size_t digits = 6;
    if (microseconds == 0)
        return 0;
    for (; microseconds % 10 == 0; microseconds /= 10)
        --digits;
    return digits;
}

std::string carry_note(std::string_view text, std::time_t seconds)
{
    // The fields as the reader takes them, with the reader's format.
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    const std::string whole(text);
    // NOLINTNEXTLINE(cert-err34-c): the reader's own format, whose numbers are bounded by width
    if (std::sscanf(whole.c_str(), "%04d-%02d-%02d %02d:%02d:%02d", &year, &month, &day, &hour,
                    &minute, &second) != 6)
        return {};
    struct tm time {};
    if (K_gmtime(&seconds, &time) == nullptr)
        return {};
    if (time.tm_year + 1900LL == year && time.tm_mon + 1 == month && time.tm_mday == day &&
        time.tm_hour == hour && time.tm_min == minute && time.tm_sec == second)
        return {};

    static constexpr const char *month_names[] = {"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};
    std::string field;
    if (month < 1 || month > 12) {
        field = "month " + std::to_string(month) + " lies outside 1 to 12";
    } else if (const int days = month_days(year, month); day < 1 || day > days) {
        field = "day " + std::to_string(day) + " lies outside " + month_names[month - 1] + " " +
                std::to_string(year) + " (1 to " + std::to_string(days) + ")";
    } else if (hour < 0 || hour > 23) {
        field = "hour " + std::to_string(hour) + " lies outside 0 to 23";
    } else if (minute < 0 || minute > 59) {
        field = "minute " + std::to_string(minute) + " lies outside 0 to 59";
    } else {
        field = "second " + std::to_string(second) + " lies outside 0 to 59" +
                (second == 60 ? " (the calendar has no leap seconds)" : "");
    }
    char said[96];
    if (std::snprintf(said, sizeof said, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour,
                      minute, second) < 0)
        throw std::bad_alloc();
    const qvjson::json_ptr became = qvjson::timestamp(seconds);
    if (!became)
        throw std::bad_alloc();
    return quoted(text) + " says " + said + ", where the " + field +
           "; the reader carries it over into " + std::string(*qvjson::text(became));
}

}  // namespace qvcli
