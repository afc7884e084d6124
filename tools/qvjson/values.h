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

// A time as SECONDS[.FRACTION], a decimal number of seconds since the epoch
// (negative before it).  Fraction digits after the sixth are dropped.
Parsed<struct timeval> parse_seconds(std::string_view text);

// A text as a JSON string: a text that starts with a double quote is a JSON
// string literal, any other text is taken as it stands.
Parsed<qvjson::json_ptr> parse_text(const std::string &text);

// A time as the decimal number of seconds parse_seconds reads, with six
// fraction digits: {-2, 500000} is "-1.500000".
std::string seconds_text(const struct timeval &tv);

// text quoted for a message: in double quotes, with quotes, backslashes and
// bytes outside printable ASCII escaped.
std::string quoted(std::string_view text);

// The JSON text of a value on one line; "null" for NULL.
std::string json_text(const json_t *json);

}  // namespace qvcli
