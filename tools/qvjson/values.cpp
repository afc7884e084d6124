/* SPDX-License-Identifier: MIT */
#include "values.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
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
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead < 0x80U) {
        code_point = lead;
        return 1;
    }
    if (lead >= 0xC2U && lead <= 0xDFU) {
        length = 2;
        value = lead & 0x1FU;
        least = 0x80;
    } else if (lead >= 0xE0U && lead <= 0xEFU) {
        length = 3;
        value = lead & 0x0FU;
        least = 0x800;
    } else if (lead >= 0xF0U && lead <= 0xF4U) {
        length = 4;
        value = lead & 0x07U;
        least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0U) != 0x80U)
            return 0;
        value = (value << 6U) | (byte(i) & 0x3FU);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    code_point = value;
    return length;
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

// The length of the character at the start of text where a message shows it
// as it stands: UTF-8, but not a control character (C0, DEL or C1).  0 where
// the first byte is shown as \xHH.
std::size_t printable_sequence(std::string_view text)
{
    char32_t code_point = 0;
    const std::size_t length = utf8_sequence(text, code_point);
    const bool control = code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0);
    return control ? 0 : length;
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

struct FreeDeleter {
    void operator()(char *text) const noexcept { std::free(text); }
};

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

Parsed<std::size_t> parse_precision(std::string_view text)
{
    if (!all_digits(text))
        return {std::nullopt, quoted(text) + " is not a number of fraction digits (0 or more)"};
    std::size_t precision = 0;
    if (whole_number(text, precision) != std::errc())
        return {std::nullopt, quoted(text) + " is too large a number of fraction digits"};
    return {precision, {}};
}

Parsed<Seconds> parse_seconds(std::string_view text)
{
    const std::string_view::size_type point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (!is_integer(whole) || (point != std::string_view::npos && !all_digits(fraction))) {
        return {std::nullopt, quoted(text) + " is not a time in seconds (SECONDS[.FRACTION], "
                                             "such as 1370088000 or -0.25)"};
    }

    long long seconds = 0;
    if (whole_number(whole, seconds) != std::errc() ||
        seconds < std::numeric_limits<std::time_t>::min() ||
        seconds > std::numeric_limits<std::time_t>::max())
        return {std::nullopt, quoted(text) + " is outside the range of time_t"};

    decltype(timeval::tv_usec) microseconds = 0;
    for (std::size_t i = 0; i < microsecond_digits; ++i)
        microseconds = microseconds * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    // Before the epoch the fraction counts backwards from the whole second:
    // -1.25 is 0.75 s after -2.
    if (whole.front() == '-' && microseconds != 0) {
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
    if (!literal || (plain_literal(text, body) && utf8_valid(body))) {
        qvjson::json_ptr json(json_stringn(body.data(), body.size()));
        if (json)
            return {std::move(json), {}};
        if (literal || utf8_valid(body))
            throw std::bad_alloc();
        return {std::nullopt, quoted(text) + " is not valid UTF-8"};
    }
    json_error_t error;
    qvjson::json_ptr json(json_loadb(text.data(), text.size(), JSON_DECODE_ANY, &error));
    if (!json || !json_is_string(json.get())) {
        return {std::nullopt,
                quoted(text) + " is not a JSON string literal" +
                    (json ? std::string(" (it is JSON of another kind)")
                          : " (" + std::string(static_cast<const char *>(error.text)) + ")")};
    }
    return {std::move(json), {}};
}

Digits decimal(long long number) noexcept
{
    Digits digits{};
    digits.size = static_cast<std::size_t>(
        std::to_chars(digits.text, digits.text + sizeof digits.text, number).ptr - digits.text);
    return digits;
}

Digits seconds_text(const struct timeval &tv) noexcept
{
    // -1.5 is {-2, 500000}: below zero the whole seconds are one nearer to
    // zero and the fraction counts back from the next second.
    const bool negative = tv.tv_sec < 0;
    const bool borrowed = negative && tv.tv_usec != 0;
    const std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(tv.tv_sec + (borrowed ? 1 : 0))
                 : static_cast<std::uint64_t>(tv.tv_sec);
    auto fraction =
        static_cast<unsigned long>(borrowed ? microseconds_per_second - tv.tv_usec : tv.tv_usec);

    Digits digits{};
    char *out = digits.text;
    if (negative)
        *out++ = '-';
    out = std::to_chars(out, digits.text + sizeof digits.text, magnitude).ptr;
    *out++ = '.';
    for (std::size_t i = microsecond_digits; i > 0; --i) {
        out[i - 1] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    digits.size = static_cast<std::size_t>(out + microsecond_digits - digits.text);
    return digits;
}

std::string quoted(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    static constexpr std::size_t shown_max = 80;
    std::string out = "\"";
    std::size_t shown = 0;  // characters between the quotes
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t sequence = printable_sequence(text.substr(at));
        const auto byte = static_cast<unsigned char>(text[at]);
        const bool escaped = byte == '"' || byte == '\\';
        const std::size_t width = sequence != 0 ? (escaped ? 2 : 1) : 4;
        if (shown + width > shown_max)
            break;
        shown += width;
        if (sequence == 0) {
            out += "\\x";
            out += hex[byte >> 4U];
            out += hex[byte & 0x0fU];
            ++at;
        } else {
            if (escaped)
                out += '\\';
            out.append(text, at, sequence);
            at += sequence;
        }
    }
    out += '"';
    if (at < text.size())
        out += "\xE2\x80\xA6 (" + std::to_string(text.size()) + " bytes)";
    return out;
}

std::string json_text(const json_t *json)
{
    if (json == nullptr)
        return "null";
    const std::unique_ptr<char, FreeDeleter> text(json_dumps(json, JSON_ENCODE_ANY | JSON_COMPACT));
    if (!text)
        throw std::bad_alloc();
    return text.get();
}

}  // namespace qvcli
