/* SPDX-License-Identifier: MIT */
#include "kinds.h"

#include "named.h"
#include "qvlimits.h"
#include "values.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

namespace qvcli {

namespace {

// Looks up the library's kinds by name, keeps the lines a converter has given, and reads the
// number out of an unknown-value text. Callers get pointers into storage held here or in a
// CodeTexts object, so nothing is theirs to release. read_unknown_form only sorts the number;
// low_bits_warning words the result.
constexpr std::string_view unknown_prefix = QVJSON_UNKNOWN_PREFIX;

// The text of a new string value; bad_alloc where jansson could not make it.
std::string_view text_of(const qvjson::json_ptr &json)
{
    const std::optional<std::string_view> text = qvjson::text(json);
    if (!text)
        throw std::bad_alloc();
    return *text;
}

}  // namespace

const std::vector<qvjson::kind> &kinds()
{
    static const std::vector<qvjson::kind> all(std::begin(qvjson::kinds), std::end(qvjson::kinds));
    return all;
}

const qvjson::kind *find_kind(std::string_view name)
{
    return find_named(kinds(), name);
}

std::string kind_list()
{
    return name_list(kinds());
}

const std::string *CodeTexts::line(int code)
{
    // The cast keeps the index in range for negative codes: -1 becomes 4294967295 and takes place
    // 255, which code 255 shares, so entry.code is compared too. A line returned earlier is
    // overwritten when another code takes its place.
    Entry &entry = entries_[static_cast<unsigned>(code) % std::size(entries_)];
    if (!entry.made || entry.code != code) {
        const qvjson::json_ptr json = encode_(code);
        // Cleared first, so that an exception while the line is made does not leave a half-changed
        // entry that passes for a kept one. A NULL result is kept as well, through converted.
        entry.made = false;
        if (json)
            entry.line = json_ ? json_text(json.get()) : std::string(text_of(json));
        entry.made = true;
        entry.code = code;
        entry.converted = json != nullptr;
    }
    return entry.converted ? &entry.line : nullptr;
}

UnknownForm read_unknown_form(const char *text)
{
    UnknownForm form;
    if (std::strncmp(text, unknown_prefix.data(), unknown_prefix.size()) != 0)
        return form;
    char *end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an older ERANGE would otherwise pass
    // for clamping.
    errno = 0;
    form.number = std::strtoll(text + unknown_prefix.size(), &end, 10);
    form.whole = *end == '\0';
    form.clamped = errno == ERANGE;
    // 2147483648 is beyond int yet not clamped.
    form.beyond_int = form.clamped || form.number < std::numeric_limits<int>::min() ||
                      form.number > std::numeric_limits<int>::max();
    return form;
}

std::string low_bits_warning(std::string_view text, const UnknownForm &form, int code)
{
    return quoted(text) + ": the number lies outside int; the library keeps the low 32 bits of " +
           std::to_string(form.number) +
           (form.clamped ? " (the number as strtol clamps it to long)" : "") + ", and reads " +
           std::to_string(code);
}

}  // namespace qvcli
