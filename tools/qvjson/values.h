// SPDX-License-Identifier: MIT
// Values as the tool reads them from its arguments and input lines, and as
// it prints them.
#pragma once

#include "qvjson.hpp"

#include <cstddef>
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

// A precision: decimal digits within size_t.
Parsed<std::size_t> parse_precision(std::string_view text);

// A time given as SECONDS[.FRACTION], and how many fraction digits it has.
struct Seconds {
    struct timeval tv;
    std::size_t fraction_digits;
};

// A time as SECONDS[.FRACTION], a decimal number of seconds since the epoch
// (negative before it).  Fraction digits after the sixth are dropped.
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

// A time as the decimal number of seconds parse_seconds reads, with six
// fraction digits: {-2, 500000} is "-1.500000".
Digits seconds_text(const struct timeval &tv) noexcept;

// text quoted for a message: in double quotes, with quotes and backslashes
// escaped, and control characters and bytes that are not UTF-8 as \xHH.  A
// text that would take more than 80 characters between the quotes is cut
// to what fits, then "…" and its length: "abc"… (104857600 bytes).
std::string quoted(std::string_view text);

// The JSON text of a value on one line; "null" for NULL.
std::string json_text(const json_t *json);

}  // namespace qvcli
