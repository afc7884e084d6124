/* SPDX-License-Identifier: MIT */
#include "fieldmap.h"

#include "commands.h"
#include "kinds.h"
#include "values.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace qvcli {

namespace {

// Why a PATH is not one: "PATH \"...\" " and what is wrong with it.
std::string bad_path(std::string_view text, const char *why)
{
    return "PATH " + quoted(text) + " " + why;
}

// A PATH as the field map gives it: a member name, or a JSON Pointer.
// Empty where it is not one, with why.
FieldPath parse_path(std::string_view text, std::string &problem)
{
    FieldPath path;
    // A later lookup or store by C string would stop at the NUL and reach a different member, so
    // such a text is refused before anything else is read from it.
    if (text.find('\0') != std::string_view::npos) {
        problem = bad_path(text, "holds a NUL byte");
        return path;
    }
    if (text.empty()) {
        problem = bad_path(text, "is empty: it would name the whole record");
        return path;
    }
    // Without a leading slash the whole text is one token, taken as it stands: "a/b" and "a~1b"
    // are member names here, and no escape is decoded.
    if (text.front() != '/') {
        path.tokens.emplace_back(text);
        return path;
    }
    std::string token;
    // The loop runs one step past the last byte so that the end closes the final token as a slash
    // would. "/a/" thus gives the tokens "a" and "", and "/" gives one empty token.
    for (std::size_t at = 1; at <= text.size(); ++at) {
        if (at == text.size() || text[at] == '/') {
            path.tokens.push_back(token);
            token.clear();
        } else if (text[at] != '~') {
            token += text[at];
        } else if (at + 1 < text.size() && (text[at + 1] == '0' || text[at + 1] == '1')) {
            // The increment consumes the digit along with its tilde. Decoding in a single pass
            // matters: "~01" becomes "~1" and is not decoded again into a slash.
            token += text[++at] == '0' ? '~' : '/';
        } else {
            problem = bad_path(text, "has a ~ that is neither ~0 nor ~1");
            // Tokens gathered before the bad escape are dropped, since a path with a problem is to
            // come back empty.
            path.tokens.clear();
            return path;
        }
    }
    return path;
}

// The two fixed names are tested before the table of kinds. An unknown name sets the problem and
// leaves the kind pointer null, so the caller must look at the problem before using the result.
FieldKind parse_kind(std::string_view name, std::string &problem)
{
    FieldKind kind;
    if (name == "time") {
        kind.type = FieldKind::Type::time;
    } else if (name == "status") {
        kind.type = FieldKind::Type::status;
    } else if ((kind.kind = find_kind(name)) == nullptr) {
        problem = "unknown KIND " + quoted(name) + " (a kind: " + kind_list() + "; time; status)";
    }
    return kind;
}

// Whether two tokens at the same depth may name the same member: "*" is
// every element of an array, and so meets any index there.
bool may_meet(const std::string &a, const std::string &b)
{
    // Only the yes or no of array_index is wanted here; the number itself is discarded.
    std::size_t index = 0;
    return a == b || (a == "*" && detail::array_index(b, index)) ||
           (b == "*" && detail::array_index(a, index));
}

bool may_meet(const FieldPath &a, const FieldPath &b)
{
    if (a.tokens.size() != b.tokens.size())
        return false;
    for (std::size_t i = 0; i < a.tokens.size(); ++i) {
        if (!may_meet(a.tokens[i], b.tokens[i]))
            return false;
    }
    return true;
}

// Lets unique_ptr close the file on every way out, the throws included. The result of fclose is
// dropped because the file is only read.
struct Closer {
    void operator()(std::FILE *file) const noexcept { static_cast<void>(std::fclose(file)); }
};

// The pairs of a map file, in its order.
std::vector<std::pair<std::string, std::string>> map_file_pairs(const std::string &name,
                                                                const Command *command)
{
    const std::unique_ptr<std::FILE, Closer> file(std::fopen(name.c_str(), "rb"));
    if (!file) {
        throw UsageError("--map: cannot read " + quoted(name) + ": " + std::strerror(errno),
                         command);
    }
    json_error_t error{};
    // Without this flag the parser would silently keep the last of two equal keys, and one PATH
    // would lose its KIND unnoticed.
    const qvjson::json_ptr map(json_loadf(file.get(), JSON_REJECT_DUPLICATES, &error));
    if (!map) {
        throw UsageError("--map: " + quoted(name) + ":" + std::to_string(error.line) + ": " +
                             error.text,
                         command);
    }
    // The parser accepts an array at the top level too, so a successful load does not yet mean an
    // object.
    if (!json_is_object(map.get())) {
        throw UsageError("--map: " + quoted(name) + " is not one JSON object of PATH: KIND",
                         command);
    }
    std::vector<std::pair<std::string, std::string>> pairs;
    const char *key = nullptr;
    json_t *value = nullptr;
    json_object_foreach(map.get(), key, value)
    {
        if (!json_is_string(value)) {
            throw UsageError("--map: " + quoted(name) + ": the KIND of " + quoted(key) +
                                 " is not a string",
                             command);
        }
        // Key and value belong to the parsed map, which is freed on return, so both are copied.
        pairs.emplace_back(key, std::string(json_string_value(value), json_string_length(value)));
    }
    return pairs;
}

}  // namespace

// Map files are read first, then the options, into two lists that run in parallel: sources[i] says
// where pairs[i] came from. Order gives no precedence, as an option that meets a PATH from a map
// file is an error and does not override it.
std::vector<Field> read_field_map(const std::vector<std::string> &map_files,
                                  const std::vector<std::string> &field_options,
                                  const Command *command)
{
    std::vector<std::pair<std::string, std::string>> pairs;  // PATH, KIND
    std::vector<std::string> sources;
    for (const std::string &name : map_files) {
        for (auto &pair : map_file_pairs(name, command)) {
            pairs.push_back(std::move(pair));
            sources.push_back("--map " + quoted(name));
        }
    }
    for (const std::string &option : field_options) {
        // The last equals sign divides the two, so a PATH may contain one itself: "a=b=time" is
        // the PATH "a=b" with the KIND "time".
        const std::size_t equals = option.rfind('=');
        if (equals == std::string::npos) {
            throw UsageError("--field " + quoted(option) + ": PATH=KIND expected", command);
        }
        pairs.emplace_back(option.substr(0, equals), option.substr(equals + 1));
        sources.push_back("--field " + quoted(option));
    }
    // A map file holding an empty object, with no option beside it, also ends here.
    if (pairs.empty()) {
        throw UsageError("no field map: --field PATH=KIND or --map MAPFILE", command);
    }

    std::vector<Field> fields;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        std::string problem;
        Field field{parse_path(pairs[i].first, problem), {}};
        if (problem.empty())
            field.kind = parse_kind(pairs[i].second, problem);
        // Each field is compared with the accepted ones before it, so every pair is tested once.
        // An iteration either adds one field or throws, which keeps fields[j] in step with
        // sources[j].
        for (std::size_t j = 0; problem.empty() && j < fields.size(); ++j) {
            if (may_meet(fields[j].path, field.path)) {
                problem = "PATH " + quoted(pairs[i].first) + " may reach the member that " +
                          sources[j] + " names";
            }
        }
        if (!problem.empty())
            throw UsageError(sources[i] + ": " + problem, command);
        fields.push_back(std::move(field));
    }
    return fields;
}

// Both setters take over the caller's reference, even when they fail, so the caller must not
// release the replacement afterwards. They also fail for a null replacement, so a value that could
// not be created ends in bad_alloc too.
void Member::replace(json_t *replacement) const
{
    const int failed = json_is_array(container)
                           ? json_array_set_new(container, index, replacement)
                           : json_object_set_new(container, key.c_str(), replacement);
    if (failed != 0)
        throw std::bad_alloc();
}

namespace detail {

// Accepts only the plain decimal form, so "0" and "10" pass while "", "01" and "-1" do not.
// Eighteen digits at most stay below the limit of a 64-bit size_t, so the sum cannot wrap there.
// The index is written only on success.
bool array_index(const std::string &token, std::size_t &index) noexcept
{
    if (token.empty() || token.size() > 18 || (token.size() > 1 && token.front() == '0'))
        return false;
    std::size_t value = 0;
    for (const char c : token) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    index = value;
    return true;
}

// Appends to the pointer, so calling it token by token builds a whole path. It reverses the
// decoding in parse_path: the token "a/b~c" adds "/a~1b~0c", and an empty token adds just the
// slash.
void escape_token(const std::string &token, std::string &pointer)
{
    pointer += '/';
    for (const char c : token) {
        if (c == '~') {
            pointer += "~0";
        } else if (c == '/') {
            pointer += "~1";
        } else {
            pointer += c;
        }
    }
}

}  // namespace detail

}  // namespace qvcli
