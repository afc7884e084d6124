#include "kinds.h"

#include "named.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>

namespace qvcli {

namespace {

constexpr std::string_view unknown_prefix = "UnknownValue ";

std::string unknown_form(int code)
{
    return std::string(unknown_prefix) + std::to_string(code);
}

// The text of a new string value; bad_alloc where jansson could not make it.
std::string_view text_of(const qvjson::json_ptr &json)
{
    const std::optional<std::string_view> text = qvjson::text(json.get());
    if (!text)
        throw std::bad_alloc();
    return *text;
}

// Whether the reverse converters read text as an unknown-value form: the
// prefix, then a number as strtol reads it in base 10 and nothing after it.
bool is_unknown_form(std::string_view text)
{
    if (text.substr(0, unknown_prefix.size()) != unknown_prefix)
        return false;
    const std::string number(text.substr(unknown_prefix.size()));
    char *end = nullptr;
    static_cast<void>(std::strtol(number.c_str(), &end, 10));
    return *end == '\0';
}

}  // namespace

const std::vector<Kind> &kinds()
{
    static const std::vector<Kind> all = [] {
        std::vector<Kind> list;
        for (const qvjson::kind &kind : qvjson::kinds)
            list.push_back({kind.name, kind.encode, kind.decode});
        return list;
    }();
    return all;
}

const Kind *find_kind(std::string_view name)
{
    return find_named(kinds(), name);
}

std::string kind_list()
{
    return name_list(kinds());
}

std::vector<std::pair<int, std::string>> names(const Kind &kind)
{
    // The tables hold a few dozen codes from 0 and the reserved codes lie
    // just below 0; 16 bits cover both with room to spare.
    std::vector<std::pair<int, std::string>> found;
    for (int code = std::numeric_limits<std::int16_t>::min();
         code <= std::numeric_limits<std::int16_t>::max(); ++code) {
        const qvjson::json_ptr json = kind.encode(code);
        const std::string_view text = text_of(json);
        if (text != unknown_form(code))
            found.emplace_back(code, text);
    }
    return found;
}

std::optional<int> recognised_code(const Kind &kind, const json_t *json)
{
    const std::optional<std::string_view> text = qvjson::text(json);
    if (!text)
        return std::nullopt;
    const int code = kind.decode(json);
    if (text_of(kind.encode(code)) == *text || is_unknown_form(*text))
        return code;
    return std::nullopt;
}

}  // namespace qvcli
