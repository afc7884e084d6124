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

Parsed<struct timeval> parse_seconds(std::string_view text)
{
    const std::string_view::size_type point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (!is_integer(whole) || (point != std::string_view::npos && !all_digits(fraction))) {
        return {std::nullopt, quoted(text) + " is not a time in seconds (SECONDS[.FRACTION], "
                                             "such as 1370088000 or -0.25)"};
    }

    const std::string out_of_range = quoted(text) + " is outside the range of time_t";
    long long seconds = 0;
    if (whole_number(whole, seconds) != std::errc() ||
        seconds < std::numeric_limits<std::time_t>::min() ||
        seconds > std::numeric_limits<std::time_t>::max())
        return {std::nullopt, out_of_range};

    decltype(timeval::tv_usec) microseconds = 0;
    for (std::size_t i = 0; i < microsecond_digits; ++i)
        microseconds = microseconds * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    // Before the epoch the fraction counts backwards from the whole second:
    // -1.25 is 0.75 s after -2.
    if (whole.front() == '-' && microseconds != 0) {
        if (seconds == std::numeric_limits<std::time_t>::min())
            return {std::nullopt, out_of_range};
        --seconds;
        microseconds = microseconds_per_second - microseconds;
    }
    struct timeval tv {};
    tv.tv_sec = static_cast<std::time_t>(seconds);
    tv.tv_usec = microseconds;
    return {tv, {}};
}

Parsed<qvjson::json_ptr> parse_text(const std::string &text)
{
    if (text.find('\0') != std::string::npos)
        return {std::nullopt, quoted(text) + " holds a NUL byte"};
    if (text.empty() || text.front() != '"') {
        qvjson::json_ptr json(json_string(text.c_str()));
        if (!json)
            return {std::nullopt, quoted(text) + " is not valid UTF-8"};
        return {std::move(json), {}};
    }
    json_error_t error;
    qvjson::json_ptr json(json_loads(text.c_str(), JSON_DECODE_ANY, &error));
    if (!json || !json_is_string(json.get())) {
        return {std::nullopt,
                quoted(text) + " is not a JSON string literal" +
                    (json ? std::string(" (it is JSON of another kind)")
                          : " (" + std::string(static_cast<const char *>(error.text)) + ")")};
    }
    return {std::move(json), {}};
}

std::string seconds_text(const struct timeval &tv)
{
    // -1.5 is {-2, 500000}: below zero the whole seconds are one nearer to
    // zero and the fraction counts back from the next second.
    const bool negative = tv.tv_sec < 0;
    const bool borrowed = negative && tv.tv_usec != 0;
    const std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(tv.tv_sec + (borrowed ? 1 : 0))
                 : static_cast<std::uint64_t>(tv.tv_sec);
    const long fraction = borrowed ? microseconds_per_second - tv.tv_usec : tv.tv_usec;

    std::string digits = std::to_string(fraction);
    digits.insert(0, microsecond_digits - digits.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude) + "." + digits;
}

std::string quoted(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += "\\x";
            out += hex[byte >> 4U];
            out += hex[byte & 0x0fU];
        }
    }
    out += '"';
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
