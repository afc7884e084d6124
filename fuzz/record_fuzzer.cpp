// SPDX-License-Identifier: MIT
// The record engine on arbitrary bytes, against a model that reads the line
// with jansson.  The input's first byte picks one of a few maps, its second
// the mode and options, the rest is the line.  Held to the model:
//   - a bad line is one that jansson does not read as one object (where it
//     reads one, the line holds a raw NUL, which it drops after a number),
//     and it is written as it was;
//   - a line that jansson reads is no bad line (jansson refuses integers
//     beyond 64 bits, reals beyond a double and a NUL in a member name,
//     which are JSON, and which the model then skips);
//   - every byte outside the named values is written as it came in: the
//     line and the output, split into tokens by a splitter of the model's
//     own, differ in named scalar values only;
//   - each named value that changed is what the converters of qvjson.h make
//     of the input's value, and one that did not change has a finding, or
//     is null, or the model has nothing to convert it to.
#include "input.h"
#include "qvjson.h"
#include "record_engine.h"

#include <jansson.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fault(const std::string &what, const std::string &line, const std::string &out)
{
    std::fprintf(stderr, "record_fuzzer: %s\nline: %s\nout:  %s\n", what.c_str(), line.c_str(),
                 out.c_str());
    std::abort();
}

const std::vector<std::vector<std::string>> &maps()
{
    static const std::vector<std::vector<std::string>> fields = {
        {"a=job_state", "/b/*/c=time", "/d=status", "/e/0=job_type", "/e/*/f=retry_reason"},
        {"/x=time", "/y=time!", "/z/*=job_operation", "/w=policy_type"},
        {"*=job_state", "/h/*=host_type", "/~1=time", "/t/*/*=time"},
    };
    return fields;
}

struct Token {
    std::string text;
    std::string pointer;  // of a value token: its member's pointer
    bool value = false;   // a string, number or literal in value position
};

// The line split into tokens: white space runs, strings, words and
// numbers, single characters; each value with its pointer.  For a line
// that the engine took as JSON.
std::vector<Token> split(const std::string &text)
{
    struct Level {
        bool object;
        std::string key;
        std::size_t index;
        bool want_key;
    };
    std::vector<Level> levels;
    std::vector<Token> tokens;
    const auto escape = [](const std::string &key) {
        std::string out = "/";
        for (const char c : key) {
            if (c == '~') {
                out += "~0";
            } else if (c == '/') {
                out += "~1";
            } else {
                out += c;
            }
        }
        return out;
    };
    const auto pointer = [&]() {
        std::string out;
        for (const Level &level : levels)
            out += level.object ? escape(level.key) : "/" + std::to_string(level.index);
        return out;
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        Token token;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            std::size_t end = at;
            while (end < text.size() && (text[end] == ' ' || text[end] == '\t' ||
                                         text[end] == '\r' || text[end] == '\n'))
                ++end;
            token.text = text.substr(at, end - at);
            at = end;
        } else if (c == '"') {
            std::size_t end = at + 1;
            while (end < text.size() && text[end] != '"')
                end += text[end] == '\\' ? std::size_t{2} : std::size_t{1};
            token.text = text.substr(at, end + 1 - at);
            at = end + 1;
            if (!levels.empty() && levels.back().object && levels.back().want_key) {
                // The key, unescaped by jansson.
                json_error_t error{};
                json_t *const key = json_loadb(token.text.data(), token.text.size(),
                                               JSON_DECODE_ANY | JSON_ALLOW_NUL, &error);
                levels.back().key =
                    key != nullptr ? std::string(json_string_value(key), json_string_length(key))
                                   : "?";
                json_decref(key);
                levels.back().want_key = false;
            } else {
                token.value = true;
            }
        } else if (c == '{' || c == '[') {
            token.text = std::string(1, c);
            ++at;
            levels.push_back({c == '{', {}, 0, c == '{'});
        } else if (c == '}' || c == ']') {
            token.text = std::string(1, c);
            ++at;
            if (!levels.empty())
                levels.pop_back();
        } else if (c == ',') {
            token.text = ",";
            ++at;
            if (!levels.empty()) {
                ++levels.back().index;
                levels.back().want_key = levels.back().object;
            }
        } else if (c == ':') {
            token.text = ":";
            ++at;
        } else {
            std::size_t end = at;
            while (end < text.size() &&
                   std::string("-+.eE0123456789truefalsn").find(text[end]) != std::string::npos)
                ++end;
            if (end == at)
                end = at + 1;
            token.text = text.substr(at, end - at);
            at = end;
            token.value = true;
        }
        if (token.value)
            token.pointer = pointer();
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// The tokens of a map entry's PATH.
std::vector<std::string> tokens_of(const qvjson_record_map *map, std::size_t entry)
{
    qvjson_map_entry_info info{};
    qvjson_map_entry(map, entry, &info);
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < info.token_count; ++i) {
        const char *text = nullptr;
        std::size_t length = 0;
        qvjson_map_token(map, entry, i, &text, &length);
        tokens.emplace_back(text, length);
    }
    return tokens;
}

// The value at a pointer of the model's tree, walked with jansson; and the
// entry whose PATH reaches it (by the model's own reading of "*").
json_t *walk(json_t *json, const std::vector<std::string> &steps)
{
    for (const std::string &step : steps) {
        if (json_is_object(json)) {
            json = json_object_get(json, step.c_str());
        } else if (json_is_array(json)) {
            json = json_array_get(json, std::strtoul(step.c_str(), nullptr, 10));
        } else {
            return nullptr;
        }
    }
    return json;
}

std::vector<std::string> steps_of(const std::string &pointer)
{
    std::vector<std::string> steps;
    std::size_t at = 1;
    while (at <= pointer.size() && !pointer.empty()) {
        std::size_t end = pointer.find('/', at);
        if (end == std::string::npos)
            end = pointer.size();
        std::string step;
        for (std::size_t i = at; i < end; ++i) {
            if (pointer[i] == '~' && i + 1 < end) {
                step += pointer[++i] == '0' ? '~' : '/';
            } else {
                step += pointer[i];
            }
        }
        steps.push_back(step);
        at = end + 1;
    }
    return steps;
}

// The entry that reaches the member at steps, given the containers along
// the way; SIZE_MAX for none.
std::size_t entry_of(const qvjson_record_map *map, json_t *record,
                     const std::vector<std::string> &steps)
{
    for (std::size_t e = 0; e < qvjson_map_size(map); ++e) {
        const std::vector<std::string> tokens = tokens_of(map, e);
        if (tokens.size() != steps.size())
            continue;
        json_t *container = record;
        bool reaches = true;
        for (std::size_t i = 0; i < tokens.size() && reaches; ++i) {
            if (json_is_array(container)) {
                reaches = tokens[i] == "*" || tokens[i] == steps[i];
            } else {
                reaches = tokens[i] == steps[i];
            }
            container = walk(container, {steps[i]});
        }
        if (reaches)
            return e;
    }
    return SIZE_MAX;
}

json_t *load(const std::string &text)
{
    json_error_t error{};
    return json_loadb(text.data(), text.size(), JSON_DECODE_ANY | JSON_ALLOW_NUL, &error);
}

// What the model makes of a named value, or nullptr where it has nothing to
// convert it to; *loose: the conversion is checked by reading it back.
json_t *model(int mode, const std::string &kind, json_t *value, bool &loose)
{
    loose = false;
    if (mode == QVJSON_RECORD_ENCODE) {
        if (kind == "time") {
            loose = json_is_number(value);
            return nullptr;
        }
        if (!json_is_integer(value) || json_integer_value(value) < INT32_MIN ||
            json_integer_value(value) > INT32_MAX)
            return nullptr;
        const int code = static_cast<int>(json_integer_value(value));
        if (kind == "status")
            return json_ec_status(code);
        if (kind == "job_state")
            return json_job_state(code);
        if (kind == "job_type")
            return json_job_type(code);
        if (kind == "retry_reason")
            return json_retry_reason(code);
        if (kind == "job_operation")
            return json_job_operation(code);
        if (kind == "policy_type")
            return json_policy_type(code);
        if (kind == "host_type")
            return json_host_type(code);
        return nullptr;
    }
    if (!json_is_string(value) ||
        std::string(json_string_value(value)).size() != json_string_length(value))
        return nullptr;
    if (kind == "time") {
        struct timeval tv {};
        if (json_timeval_value(value, &tv) == nullptr)
            return nullptr;
        if (tv.tv_usec == 0)
            return json_integer(tv.tv_sec);
        const double real =
            static_cast<double>(std::int64_t{tv.tv_sec} * 1000000 + tv.tv_usec) / 1e6;
        return std::fabs(real) < 8589934592.0 ? json_real(real) : nullptr;
    }
    int code = 0;
    int known = -1;
    if (kind == "job_state") {
        known = json_job_state_parse(value, &code);
    } else if (kind == "job_type") {
        known = json_job_type_parse(value, &code);
    } else if (kind == "retry_reason") {
        known = json_retry_reason_parse(value, &code);
    } else if (kind == "job_operation") {
        known = json_job_operation_parse(value, &code);
    } else if (kind == "policy_type") {
        known = json_policy_type_parse(value, &code);
    } else if (kind == "host_type") {
        known = json_host_type_parse(value, &code);
    }
    return known == 0 ? json_integer(code) : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    qvfuzz::Input input(data, size);
    const auto which = input.take<std::uint8_t>();
    const auto how = input.take<std::uint8_t>();
    const std::string line = input.rest();
    static std::vector<qvtest::CompiledMap> compiled = [] {
        std::vector<qvtest::CompiledMap> all;
        for (const auto &fields : maps())
            all.push_back(qvtest::compile_fields(fields));
        return all;
    }();
    const qvjson_record_map *const map = compiled[which % compiled.size()].map.get();
    if (map == nullptr)
        fault("a map of the fuzzer did not compile", "", "");
    const int mode = 1 + how % 3;
    unsigned flags = 0;
    flags |= (how & 0x10U) != 0 ? QVJSON_RECORD_REQUIRE : 0U;
    flags |= (how & 0x20U) != 0 ? QVJSON_RECORD_PRECISION : 0U;
    const qvjson_record_options options =
        qvtest::options_of(mode, flags, std::size_t{2} * (how >> 6U));
    const qvtest::Result result = qvtest::run_record(map, options, line);
    if (result.code < 0)
        fault("an error code " + std::to_string(result.code), line, result.out);

    json_error_t error{};
    json_t *const record = json_loadb(line.data(), line.size(), JSON_ALLOW_NUL, &error);
    const bool jansson_record = record != nullptr && json_is_object(record);
    const std::string why = error.text;
    const bool number_or_key = record == nullptr && (why.rfind("too big", 0) == 0 ||
                                                     why.rfind("real number overflow", 0) == 0 ||
                                                     why.rfind("NUL byte in object key", 0) == 0);
    bool blank = true;
    for (const char c : line)
        blank = blank && (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v');
    const bool bad = result.code == QVJSON_RECORD_BAD && !result.findings.empty() &&
                     result.findings.back().category == "bad-line";
    if (bad) {
        if (jansson_record && line.find('\0') == std::string::npos)
            fault("a bad line that jansson reads", line, result.out);
        if (mode != QVJSON_RECORD_VALIDATE && result.out != line)
            fault("a bad line not written as it was", line, result.out);
        json_decref(record);
        return 0;
    }
    if (!blank && !jansson_record && !number_or_key)
        fault("a line that jansson refuses (" + why + ") taken as a record", line, result.out);
    if (mode == QVJSON_RECORD_VALIDATE || blank || result.code == QVJSON_RECORD_BAD) {
        if (mode != QVJSON_RECORD_VALIDATE && result.out != line)
            fault("a blank line or duplicate not written as it was", line, result.out);
        json_decref(record);
        return 0;
    }

    std::set<std::string> found;
    for (const qvtest::Finding &finding : result.findings)
        found.insert(finding.pointer);
    const std::vector<Token> before = split(line);
    const std::vector<Token> after = split(result.out);
    if (before.size() != after.size())
        fault("the output's tokens are not the line's", line, result.out);
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i].text == after[i].text)
            continue;
        if (!before[i].value || !after[i].value || before[i].pointer != after[i].pointer)
            fault("a byte outside the named values changed: " + before[i].text, line, result.out);
        if (record == nullptr)
            continue;
        const std::vector<std::string> steps = steps_of(before[i].pointer);
        const std::size_t entry = entry_of(map, record, steps);
        if (entry == SIZE_MAX)
            fault("a value changed that no PATH names: " + before[i].pointer, line, result.out);
        qvjson_map_entry_info info{};
        qvjson_map_entry(map, entry, &info);
        json_t *const value = walk(record, steps);
        json_t *const converted = load(after[i].text);
        bool loose = false;
        json_t *const expected = model(mode, info.kind, value, loose);
        if (loose) {
            struct timeval tv {};
            if (json_timeval_value(converted, &tv) != nullptr &&
                (tv.tv_sec > -2000000000 && tv.tv_sec < 2000000000)) {
                const double back =
                    static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
                const double step = (how & 0x20U) != 0 ? 1.0 : 1e-6;
                if (std::fabs(back - json_number_value(value)) > step)
                    fault("a time that does not read back near its seconds", line, result.out);
            }
        } else if (expected == nullptr || (json_equal(expected, converted) == 0)) {
            fault("a named value converted otherwise than the model: " + before[i].pointer, line,
                  result.out);
        }
        json_decref(expected);
        json_decref(converted);
    }
    // Unchanged named values that the model converts have a finding.
    if (record != nullptr) {
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (!before[i].value || before[i].text != after[i].text ||
                found.count(before[i].pointer) != 0)
                continue;
            const std::vector<std::string> steps = steps_of(before[i].pointer);
            const std::size_t entry = entry_of(map, record, steps);
            if (entry == SIZE_MAX)
                continue;
            qvjson_map_entry_info info{};
            qvjson_map_entry(map, entry, &info);
            bool loose = false;
            json_t *const value = walk(record, steps);
            json_t *const expected = model(mode, info.kind, value, loose);
            bool same = expected != nullptr;
            if (expected != nullptr) {
                json_t *const kept = load(before[i].text);
                same = (json_equal(expected, kept) != 0);
                json_decref(kept);
            }
            const bool status_decode =
                mode == QVJSON_RECORD_DECODE && std::string(info.kind) == "status";
            if (expected != nullptr && !same && !status_decode) {
                fault("a named value left as it was without a finding: " + before[i].pointer, line,
                      result.out);
            }
            json_decref(expected);
        }
    }
    json_decref(record);
    return 0;
}
