// SPDX-License-Identifier: MIT
// The record engine on arbitrary bytes, against a model that reads the line
// with jansson.  The input's first byte picks one of a few maps, its second
// the mode and options, the rest is the line (a first byte of 0xFF: the
// rest is a map text, compiled or refused with its reason).  Held to the model:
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
    static_cast<void>(std::fprintf(stderr, "record_fuzzer: %s\nline: %s\nout:  %s\n", what.c_str(),
                                   line.c_str(), out.c_str()));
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

std::string escaped_token(const std::string &key)
{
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
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The line split into tokens: white space runs, strings, words and
// numbers, single characters; each value with its pointer.  For a line
// that the engine took as JSON.
class Splitter {
  public:
    explicit Splitter(const std::string &text) : text_(text) {}

    std::vector<Token> split()
    {
        std::vector<Token> tokens;
        while (at_ < text_.size()) {
            Token token = next();
            if (token.value)
                token.pointer = pointer();
            tokens.push_back(std::move(token));
        }
        return tokens;
    }

  private:
    struct Level {
        bool object;
        std::string key;
        std::size_t index;
        bool want_key;
    };

    std::string pointer() const
    {
        std::string out;
        for (const Level &level : levels_)
            out += level.object ? escaped_token(level.key) : "/" + std::to_string(level.index);
        return out;
    }

    std::string take(std::size_t end)
    {
        std::string taken = text_.substr(at_, end - at_);
        at_ = end;
        return taken;
    }

    Token string()
    {
        std::size_t end = at_ + 1;
        while (end < text_.size() && text_[end] != '"')
            end += text_[end] == '\\' ? std::size_t{2} : std::size_t{1};
        Token token;
        token.text = take(end + 1 < text_.size() ? end + 1 : text_.size());
        if (levels_.empty() || !levels_.back().object || !levels_.back().want_key) {
            token.value = true;
            return token;
        }
        // The key, unescaped by jansson.
        json_error_t error{};
        json_t *const key = json_loadb(token.text.data(), token.text.size(),
                                       JSON_DECODE_ANY | JSON_ALLOW_NUL, &error);
        levels_.back().key =
            key != nullptr ? std::string(json_string_value(key), json_string_length(key)) : "?";
        json_decref(key);
        levels_.back().want_key = false;
        return token;
    }

    Token structure(char c)
    {
        Token token;
        token.text = take(at_ + 1);
        if (c == '{' || c == '[') {
            levels_.push_back({c == '{', {}, 0, c == '{'});
        } else if ((c == '}' || c == ']') && !levels_.empty()) {
            levels_.pop_back();
        } else if (c == ',' && !levels_.empty()) {
            ++levels_.back().index;
            levels_.back().want_key = levels_.back().object;
        }
        return token;
    }

    Token next()
    {
        const char c = text_[at_];
        Token token;
        std::size_t end = at_;
        if (is_blank(c)) {
            while (end < text_.size() && is_blank(text_[end]))
                ++end;
            token.text = take(end);
            return token;
        }
        if (c == '"')
            return string();
        if (std::string("{}[],:").find(c) != std::string::npos)
            return structure(c);
        while (end < text_.size() &&
               std::string("-+.eE0123456789truefalsn").find(text_[end]) != std::string::npos)
            ++end;
        token.text = take(end == at_ ? at_ + 1 : end);
        token.value = true;
        return token;
    }

    const std::string &text_;
    std::size_t at_ = 0;
    std::vector<Level> levels_;
};

std::vector<Token> split(const std::string &text)
{
    return Splitter(text).split();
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

// The converters of the kinds the maps name.
struct KindConverters {
    const char *stem;
    json_t *(*encode)(int);
    int (*parse)(const json_t *, int *);
};

constexpr KindConverters kinds_named[] = {
    {"job_state", json_job_state, json_job_state_parse},
    {"job_type", json_job_type, json_job_type_parse},
    {"retry_reason", json_retry_reason, json_retry_reason_parse},
    {"job_operation", json_job_operation, json_job_operation_parse},
    {"policy_type", json_policy_type, json_policy_type_parse},
    {"host_type", json_host_type, json_host_type_parse},
};

const KindConverters *converters_of(const std::string &kind)
{
    for (const KindConverters &converters : kinds_named) {
        if (kind == converters.stem)
            return &converters;
    }
    return nullptr;
}

json_t *encode_model(const std::string &kind, json_t *value)
{
    if (!json_is_integer(value) || json_integer_value(value) < INT32_MIN ||
        json_integer_value(value) > INT32_MAX)
        return nullptr;
    const int code = static_cast<int>(json_integer_value(value));
    if (kind == "status")
        return json_ec_status(code);
    const KindConverters *const converters = converters_of(kind);
    return converters == nullptr ? nullptr : converters->encode(code);
}

json_t *decode_model(const std::string &kind, json_t *value)
{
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
    const KindConverters *const converters = converters_of(kind);
    int code = 0;
    if (converters == nullptr || converters->parse(value, &code) != 0)
        return nullptr;
    return json_integer(code);
}

// What the model makes of a named value, or nullptr where it has nothing to
// convert it to; *loose: the conversion is checked by reading it back.
json_t *model(int mode, const std::string &kind, json_t *value, bool &loose)
{
    loose = mode == QVJSON_RECORD_ENCODE && kind == "time" && json_is_number(value);
    if (mode != QVJSON_RECORD_ENCODE)
        return decode_model(kind, value);
    return kind == "time" ? nullptr : encode_model(kind, value);
}

// One run of the engine on a line, and the model's reading of the line.
struct Case {
    const qvjson_record_map *map;
    int mode;
    std::uint8_t how;
    std::string line;
    qvtest::Result result;
    json_t *record;  // jansson's reading, or nullptr
};

[[noreturn]] void fault(const std::string &what, const Case &c)
{
    fault(what, c.line, c.result.out);
}

// A bad, blank or duplicate line against the model: true where the run
// is judged whole.
bool judged_as_line(const Case &c, const json_error_t &error)
{
    const bool jansson_record = c.record != nullptr && json_is_object(c.record);
    const std::string why = error.text;
    const bool number_or_key = c.record == nullptr && (why.rfind("too big", 0) == 0 ||
                                                       why.rfind("real number overflow", 0) == 0 ||
                                                       why.rfind("NUL byte in object key", 0) == 0);
    bool blank = true;
    for (const char ch : c.line)
        blank = blank && (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\f' || ch == '\v');
    const bool written = c.mode == QVJSON_RECORD_VALIDATE || c.result.out == c.line;
    const bool bad = c.result.code == QVJSON_RECORD_BAD && !c.result.findings.empty() &&
                     c.result.findings.back().category == "bad-line";
    if (bad) {
        if (jansson_record && c.line.find('\0') == std::string::npos)
            fault("a bad line that jansson reads", c);
        if (!written)
            fault("a bad line not written as it was", c);
        return true;
    }
    if (!blank && !jansson_record && !number_or_key)
        fault("a line that jansson refuses (" + why + ") taken as a record", c);
    if (c.mode == QVJSON_RECORD_VALIDATE || blank || c.result.code == QVJSON_RECORD_BAD) {
        if (!written)
            fault("a blank line or duplicate not written as it was", c);
        return true;
    }
    return false;
}

// The entry's kind and the input's value at a value token's pointer; empty
// where no entry names it.
std::string kind_at(const Case &c, const Token &token, json_t *&value)
{
    const std::vector<std::string> steps = steps_of(token.pointer);
    const std::size_t entry = entry_of(c.map, c.record, steps);
    if (entry == SIZE_MAX)
        return {};
    qvjson_map_entry_info info{};
    qvjson_map_entry(c.map, entry, &info);
    value = walk(c.record, steps);
    return info.kind;
}

// A time encoded from seconds reads back near them.
void check_time(const Case &c, json_t *value, json_t *converted)
{
    struct timeval tv {};
    if (json_timeval_value(converted, &tv) == nullptr || tv.tv_sec <= -2000000000 ||
        tv.tv_sec >= 2000000000)
        return;
    const double back = static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
    const double step = (c.how & 0x20U) != 0 ? 1.0 : 1e-6;
    if (std::fabs(back - json_number_value(value)) > step)
        fault("a time that does not read back near its seconds", c);
}

// A named value that changed is what the model makes of it.
void check_changed(const Case &c, const Token &before, const Token &after)
{
    if (!before.value || !after.value || before.pointer != after.pointer)
        fault("a byte outside the named values changed: " + before.text, c);
    if (c.record == nullptr)
        return;
    json_t *value = nullptr;
    const std::string kind = kind_at(c, before, value);
    if (kind.empty())
        fault("a value changed that no PATH names: " + before.pointer, c);
    json_t *const converted = load(after.text);
    bool loose = false;
    json_t *const expected = model(c.mode, kind, value, loose);
    const bool same = expected != nullptr && json_equal(expected, converted) != 0;
    json_decref(expected);
    if (loose) {
        check_time(c, value, converted);
    } else if (!same) {
        json_decref(converted);
        fault("a named value converted otherwise than the model: " + before.pointer, c);
    }
    json_decref(converted);
}

// A named value left as it was, which the model converts, has a finding.
void check_unchanged(const Case &c, const Token &token, const std::set<std::string> &found)
{
    if (c.record == nullptr || !token.value || found.count(token.pointer) != 0)
        return;
    json_t *value = nullptr;
    const std::string kind = kind_at(c, token, value);
    if (kind.empty() || (c.mode == QVJSON_RECORD_DECODE && kind == "status"))
        return;
    bool loose = false;
    json_t *const expected = model(c.mode, kind, value, loose);
    if (expected == nullptr)
        return;
    json_t *const kept = load(token.text);
    const bool same = json_equal(expected, kept) != 0;
    json_decref(kept);
    json_decref(expected);
    if (!same)
        fault("a named value left as it was without a finding: " + token.pointer, c);
}

const qvjson_record_map *map_of(std::uint8_t which)
{
    static const std::vector<qvtest::CompiledMap> compiled = [] {
        std::vector<qvtest::CompiledMap> all;
        for (const auto &fields : maps())
            all.push_back(qvtest::compile_fields(fields));
        return all;
    }();
    const qvjson_record_map *const map = compiled[which % compiled.size()].map.get();
    if (map == nullptr)
        fault("a map of the fuzzer did not compile", "", "");
    return map;
}

// A map text of arbitrary bytes: compiled, or refused with a code and a
// message; a compiled map's entries and tokens all there.
void compile_text(const std::string &text)
{
    const qvjson_map_source source = {QVJSON_SOURCE_MAP, text.data(), text.size(), nullptr, 0, 0};
    qvjson_map_error error{};
    qvjson_record_map *const map = qvjson_map_compile(&source, 1, &error);
    if (map == nullptr) {
        if (error.code < QVJSON_MAP_EINVAL || error.code > QVJSON_MAP_MAY_MEET ||
            error.message[0] == '\0')
            fault("a map refused without its reason", text, error.message);
        return;
    }
    for (std::size_t i = 0; i < qvjson_map_size(map); ++i) {
        qvjson_map_entry_info info{};
        if (qvjson_map_entry(map, i, &info) != 0 || info.token_count == 0)
            fault("a compiled map without its entry", text, "");
        const char *token = nullptr;
        std::size_t length = 0;
        if (qvjson_map_token(map, i, info.token_count - 1, &token, &length) != 0)
            fault("a compiled map without its token", text, "");
    }
    qvjson_map_free(map);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    qvfuzz::Input input(data, size);
    const auto which = input.take<std::uint8_t>();
    if (which == 0xFF) {
        compile_text(input.rest());
        return 0;
    }
    Case c{};
    c.map = map_of(which);
    c.how = input.take<std::uint8_t>();
    c.line = input.rest();
    c.mode = 1 + c.how % 3;
    unsigned flags = 0;
    flags |= (c.how & 0x10U) != 0 ? QVJSON_RECORD_REQUIRE : 0U;
    flags |= (c.how & 0x20U) != 0 ? QVJSON_RECORD_PRECISION : 0U;
    const qvjson_record_options options =
        qvtest::options_of(c.mode, flags, std::size_t{2} * (c.how >> 6U));
    c.result = qvtest::run_record(c.map, options, c.line);
    if (c.result.code < 0)
        fault("an error code " + std::to_string(c.result.code), c);
    json_error_t error{};
    c.record = json_loadb(c.line.data(), c.line.size(), JSON_ALLOW_NUL, &error);
    if (!judged_as_line(c, error)) {
        std::set<std::string> found;
        for (const qvtest::Finding &finding : c.result.findings)
            found.insert(finding.pointer);
        const std::vector<Token> before = split(c.line);
        const std::vector<Token> after = split(c.result.out);
        if (before.size() != after.size())
            fault("the output's tokens are not the line's", c);
        for (std::size_t i = 0; i < before.size(); ++i) {
            if (before[i].text != after[i].text) {
                check_changed(c, before[i], after[i]);
            } else {
                check_unchanged(c, before[i], found);
            }
        }
    }
    json_decref(c.record);
    return 0;
}
