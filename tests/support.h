// Helpers shared by the tests.
#pragma once

#include <jansson.h>

#include <memory>
#include <optional>
#include <string>

namespace qvtest {

struct JsonDeleter {
    void operator()(json_t *json) const { json_decref(json); }
};
using Json = std::unique_ptr<json_t, JsonDeleter>;

// The text of a new string value, which it releases; nullopt for NULL or a
// value that is not a string.
inline std::optional<std::string> take_text(json_t *json)
{
    const Json owned(json);
    const char *text = json_string_value(owned.get());
    if (text == nullptr)
        return std::nullopt;
    return std::string(text, json_string_length(owned.get()));
}

inline Json string_value(const std::string &text)
{
    return Json(json_stringn(text.data(), text.size()));
}

}  // namespace qvtest
