// SPDX-License-Identifier: MIT
// JSON strings into and out of the tests, owned by qvjson::json_ptr.
#pragma once

#include "qvjson.hpp"

#include "widths.h"

#include <optional>
#include <string>

namespace qvtest {

// The text of a new string value, which it releases; nullopt for NULL or a
// value that is not a string.  Embedded NULs are kept.
inline std::optional<std::string> take_text(qvjson::json_ptr json)
{
    const char *text = json_string_value(json.get());
    if (text == nullptr)
        return std::nullopt;
    return std::string(text, json_string_length(json.get()));
}

inline std::optional<std::string> take_text(json_t *json)
{
    return take_text(qvjson::json_ptr(json));
}

// A new JSON string of text's bytes, embedded NULs included; empty where
// jansson refuses them (not UTF-8).
inline qvjson::json_ptr string_value(const std::string &text)
{
    return qvjson::json_ptr(json_stringn(text.data(), text.size()));
}

}  // namespace qvtest
