// SPDX-License-Identifier: MIT
// The model of the kinds of coded value: each kind of the registry
// (qvjson_kinds.h) with its converters and fallback, and the names that the
// tests' data files give its codes.
//
// The data files, QVJSON_TEST_DATA/<kind>.tsv, hold what `qvjson names KIND`
// prints: a line "code TAB name" for every code with a name, reserved codes
// included; a code whose text is its unknown-value form has no line.
#pragma once

#include "qvjson.hpp"
#include "qvjson_kinds.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef QVJSON_TEST_DATA
#  error "QVJSON_TEST_DATA must name the folder of the expected names"
#endif

namespace qvtest {

struct KindModel {
    const char *name;                      // the registry's stem: "job_state"
    json_t *(*forward)(int);               // json_<stem>
    int (*reverse)(const json_t *);        // json_<stem>_value
    int (*parse)(const json_t *, int *);   // json_<stem>_parse
    const qvjson_name *(*list)(size_t *);  // json_<stem>_names
    int fallback;                          // what reverse gives for a text it does not know
    std::map<int, std::string> names;      // every named code, with its name
    std::map<std::string, int, std::less<>> codes;  // the same, by name
    std::string data_error = {};  // why its data file did not read; empty where it did
};

// Names a kind in test output.
inline void PrintTo(const KindModel &kind, std::ostream *out)
{
    *out << kind.name;
}

// A kind's stem as the name of its instance of a parameterised test, for
// INSTANTIATE_TEST_SUITE_P(..., testing::ValuesIn(all_kinds()), KindName()).
struct KindName {
    template <typename ParamInfo> std::string operator()(const ParamInfo &info) const
    {
        return info.param.name;
    }
};

// The text of a code without a name, as snprintf writes "UnknownValue %d".
inline std::string unknown_form(int code)
{
    char text[32];
    static_cast<void>(std::snprintf(text, sizeof text, "UnknownValue %d", code));
    return text;
}

// Every int within reach of a power of ten, of either sign, and of the ends
// of the range (the tables among them), where a writer of digits could go
// astray; the ends of 16 bits; a stride through the whole range; and random
// ones.
inline std::vector<int> codes_near_digit_counts()
{
    std::vector<int> codes;
    const auto add_around = [&codes](long long centre) {
        for (long long code = centre - 1000; code <= centre + 1000; ++code) {
            if (code >= INT_MIN && code <= INT_MAX)
                codes.push_back(static_cast<int>(code));
        }
    };
    add_around(0);
    for (long long power = 10; power <= 1000000000; power *= 10) {
        add_around(power);
        add_around(-power);
    }
    add_around(INT_MIN);
    add_around(INT_MAX);
    for (const int code : {-32769, -32768, 32767, 65535, 65536, 1 << 30})
        codes.push_back(code);
    for (long long code = INT_MIN; code <= INT_MAX; code += 65521)
        codes.push_back(static_cast<int>(code));
    std::mt19937 random(20130601);
    std::uniform_int_distribution<int> any(INT_MIN, INT_MAX);
    for (int i = 0; i < 2000; ++i)
        codes.push_back(any(random));
    return codes;
}

// The lines "number TAB text" of QVJSON_TEST_DATA/<stem>.tsv, by number;
// throws for a file that cannot be read, a line of another form, or a
// number or text that comes twice.
inline std::map<int, std::string> read_table(const std::string &stem)
{
    const std::string path = std::string(QVJSON_TEST_DATA) + "/" + stem + ".tsv";
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error(path + ": cannot be read");
    std::map<int, std::string> table;
    std::map<std::string, int> seen;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        const std::string where = path + ":" + std::to_string(number) + ": ";
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0)
            throw std::runtime_error(where + "not a line \"number TAB text\"");
        char *end = nullptr;
        const long code = std::strtol(line.c_str(), &end, 10);
        if (end != line.c_str() + tab || code < INT32_MIN || code > INT32_MAX)
            throw std::runtime_error(where + "not a number before the tab");
        const std::string text = line.substr(tab + 1);
        if (!table.emplace(static_cast<int>(code), text).second || !seen.emplace(text, 0).second)
            throw std::runtime_error(where + "a number or text that came before");
    }
    return table;
}

namespace detail {

// A kind of the registry, without names.
inline KindModel registry_kind(const char *name, json_t *(*forward)(int),
                               int (*reverse)(const json_t *), int (*parse)(const json_t *, int *),
                               const qvjson_name *(*list)(size_t *), int fallback)
{
    return KindModel{name, forward, reverse, parse, list, fallback, {}, {}, {}};
}

// Gives kinds their names.
inline std::vector<KindModel>
named(std::vector<KindModel> kinds,
      const std::function<std::map<int, std::string>(const KindModel &)> &names)
{
    for (KindModel &kind : kinds) {
        kind.names = names(kind);
        for (const auto &[code, name] : kind.names)
            kind.codes.emplace(name, code);
    }
    return kinds;
}

}  // namespace detail

// Every kind of the registry, in its order, without names.
inline std::vector<KindModel> registry_kinds()
{
#define QVTEST_KIND(stem, fallback)                                                                \
  detail::registry_kind(#stem, json_##stem, json_##stem##_value, json_##stem##_parse,              \
                        json_##stem##_names, fallback),
    return {QVJSON_KIND_LIST(QVTEST_KIND)};
#undef QVTEST_KIND
}

// Every kind of the registry with the names of its data file.  A kind whose
// file does not read is there too, without names and with data_error set,
// so that the tests made for each kind are the registry's, whatever the
// data: KindTest (kind_test.h) fails each of that kind's tests, naming
// the file.
inline const std::vector<KindModel> &all_kinds()
{
    static const std::vector<KindModel> kinds = [] {
        std::vector<KindModel> all;
        for (KindModel kind : registry_kinds()) {
            try {
                kind.names = read_table(kind.name);
            } catch (const std::runtime_error &error) {
                kind.data_error = error.what();
            }
            all.push_back(kind);
        }
        return detail::named(all, [](const KindModel &kind) { return kind.names; });
    }();
    return kinds;
}

// The kind of that stem among all_kinds(); throws if there is none.
inline const KindModel &kind_named(const std::string &stem)
{
    for (const KindModel &kind : all_kinds()) {
        if (stem == kind.name)
            return kind;
    }
    throw std::runtime_error("no kind " + stem);
}

// Codes from -written_reach to written_reach are those whose texts
// kinds_as_written() takes as names.
constexpr int written_reach = 1024;

// Every kind with the names its own forward converter writes, in place of
// the data's: the text of each code within written_reach that is not its
// unknown-value form.  For checks of one direction against the other that
// need no expected names, as the fuzzers make; a name written beyond the
// reach shows there as a text that the model does not expect.
inline const std::vector<KindModel> &kinds_as_written()
{
    static const std::vector<KindModel> kinds =
        detail::named(registry_kinds(), [](const KindModel &kind) {
            std::map<int, std::string> names;
            for (int code = -written_reach; code <= written_reach; ++code) {
                const qvjson::json_ptr json(kind.forward(code));
                const char *text = json_string_value(json.get());
                if (text != nullptr && text != unknown_form(code))
                    names.emplace(code, text);
            }
            return names;
        });
    return kinds;
}

// The text a kind's forward converter gives for code: its name, or else the
// unknown-value form.
inline std::string forward_text(const KindModel &kind, int code)
{
    const auto named = kind.names.find(code);
    return named != kind.names.end() ? named->second : unknown_form(code);
}

// The code of a text that a kind knows (NULL for a value that is not a
// string): a whole unknown-value form, as strtol with a 64-bit long (strtoll)
// reads the rest after "UnknownValue " up to the end, keeping the low 32
// bits; else the code of the equal name.  Empty for every other text.
inline std::optional<int> model_parse(const KindModel &kind, const char *text)
{
    if (text == nullptr)
        return std::nullopt;
    if (std::strncmp(text, "UnknownValue ", 13) == 0) {
        char *end = nullptr;
        // strtol with a 64-bit long, on every machine.
        const long long number = std::strtoll(text + 13, &end, 10);
        if (*end == '\0')
            return static_cast<int>(static_cast<std::uint32_t>(number));
    }
    const auto named = kind.codes.find(text);
    if (named == kind.codes.end())
        return std::nullopt;
    return named->second;
}

// The code a kind's reverse converter gives for text: that of model_parse,
// else the fallback.
inline int model_reverse(const KindModel &kind, const char *text)
{
    return model_parse(kind, text).value_or(kind.fallback);
}

// What json_<stem>_parse gives for json: the code, or empty where it fails;
// it must leave the code untouched then.  Also checks that it takes a NULL
// code and gives the same verdict.
inline std::optional<int> parse_result(const KindModel &kind, const json_t *json)
{
    constexpr int untouched = 0x5EED;
    int code = untouched;
    const int status = kind.parse(json, &code);
    const int check_only = kind.parse(json, nullptr);
    if ((status != 0 && status != -1) || check_only != status ||
        (status != 0 && code != untouched)) {
        throw std::logic_error(std::string(kind.name) +
                               "_parse: a status other than 0 or -1, another verdict without a "
                               "code, or a code stored on failure");
    }
    if (status != 0)
        return std::nullopt;
    return code;
}

}  // namespace qvtest
