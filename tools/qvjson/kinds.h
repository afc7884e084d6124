// The kinds of coded value, named by their converters' stems.
#pragma once

#include "qvjson.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvcli {

struct Kind {
    std::string_view name;
    qvjson::json_ptr (*encode)(int) noexcept;
    int (*decode)(const json_t *) noexcept;
};

// Every kind, in the order `qvjson kinds` lists them.
const std::vector<Kind> &kinds();

// The kind of that name; nullptr for none.
const Kind *find_kind(std::string_view name);

// The kinds' names, separated by ", ", for messages.
std::string kind_list();

// A kind's codes and names in order of code, reserved codes included: every
// code of 16 bits whose text is not the unknown-value form of the code.
std::vector<std::pair<int, std::string>> names(const Kind &kind);

// The code of a JSON string as the kind's reverse converter reads it, where
// the converter recognises the text: the text is what the kind's forward
// converter writes for that code, or a whole unknown-value form.  Empty for
// every other text, which the converter reads as its fallback code.
std::optional<int> recognised_code(const Kind &kind, const json_t *json);

}  // namespace qvcli
