// SPDX-License-Identifier: MIT
// The kinds of coded value, named by their converters' stems.
#pragma once

#include "qvjson.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvcli {

// Every kind, in the order `qvjson kinds` lists them.
const std::vector<qvjson::kind> &kinds();

// The kind of that name; nullptr for none.
const qvjson::kind *find_kind(std::string_view name);

// The kinds' names, separated by ", ", for messages.
std::string kind_list();

// The lines a forward converter gives for codes: the text, or with json its
// JSON string literal.  Each code's line is made once and kept, in one of
// 256 places picked by the code: the converters keep no state, so a line
// made again would be the same, and the common codes of a run then cost no
// call and no allocation.
class CodeTexts {
  public:
    using Encode = qvjson::json_ptr (*)(int) noexcept;
    CodeTexts(Encode encode, bool json) noexcept : encode_(encode), json_(json) {}

    // The line of code; nullptr where the converter returns NULL.
    const std::string *line(int code);

  private:
    struct Entry {
        bool made = false;
        bool converted = false;
        int code = 0;
        std::string line;
    };
    Encode encode_;
    bool json_;
    Entry entries_[256];
};

// The number of a text that starts with the prefix of the unknown-value
// form, for the warning about a number that the library's readers take
// without a word: whole where the rest is a number as strtol reads it in
// base 10 where long has 64 bits (strtoll, on every machine) with nothing
// after it; beyond_int where that number lies outside int, so that the
// readers keep its low 32 bits; clamped where it lies beyond 64 bits, and
// number is INT64_MIN or INT64_MAX instead.
// Whether a text is known at all, the library tells.
struct UnknownForm {
    bool whole = false;
    bool beyond_int = false;
    bool clamped = false;
    long long number = 0;
};
UnknownForm read_unknown_form(const char *text);

// The warning about an unknown-value form of a number beyond int, which the
// library reads as code, its low 32 bits.
std::string low_bits_warning(std::string_view text, const UnknownForm &form, int code);

}  // namespace qvcli
