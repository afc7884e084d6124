// SPDX-License-Identifier: MIT
// The field map of `record` and `validate`: which members of a record hold
// which kind of value, and the members of a record that a path reaches.
#pragma once

#include "qvjson.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qvcli {

struct Command;

// What a member holds: a coded value of a kind, a time, or a status code.
struct FieldKind {
    enum class Type { kind, time, status };
    Type type = Type::kind;
    const qvjson::kind *kind = nullptr;  // for Type::kind
};

// A member name, or an RFC 6901 JSON Pointer in which "*" at an array
// stands for every element of it.
struct FieldPath {
    std::vector<std::string> tokens;  // the reference tokens, unescaped
};

struct Field {
    FieldPath path;
    FieldKind kind;
};

// The fields of --map MAPFILE (first, in the file's order) and of each
// --field PATH=KIND, as given.  UsageError for a map that is not one: a
// file that does not read or is not a JSON object of strings, a PATH that
// is empty, malformed or given twice, two that may reach the same member,
// a KIND that is not one; the message's help is command's.
std::vector<Field> read_field_map(const std::vector<std::string> &map_files,
                                  const std::vector<std::string> &field_options,
                                  const Command *command);

// A member a path reached: where it is, its pointer, and its value (NULL
// where it is absent).
struct Member {
    json_t *container = nullptr;  // NULL where the path ended before the member
    std::string key;              // of an object
    std::size_t index = 0;        // of an array
    json_t *value = nullptr;
    std::string pointer;

    // Puts replacement in the member's place; bad_alloc where jansson fails.
    void replace(json_t *replacement) const;
};

// Calls visit(member) for every member of record that path reaches, in
// order, and once for a path that does not reach one (value NULL).
template <typename Visit> void each_member(json_t *record, const FieldPath &path, Visit visit);

/* ---- Inline -------------------------------------------------------------- */

namespace detail {

// The decimal index of an array element as RFC 6901 writes it: digits
// without a leading zero.  False for any other token.
bool array_index(const std::string &token, std::size_t &index) noexcept;

void escape_token(const std::string &token, std::string &pointer);

template <typename Visit>
void walk(json_t *container, const std::vector<std::string> &tokens, std::size_t at,
          std::string &pointer, Visit &visit)
{
    const std::string &token = tokens[at];
    const bool last = at + 1 == tokens.size();
    const std::size_t length = pointer.size();
    const auto reach = [&](json_t *child, const std::string &key, std::size_t index) {
        if (last || child == nullptr) {
            Member member;
            member.container = last ? container : nullptr;
            member.key = key;
            member.index = index;
            member.value = last ? child : nullptr;
            member.pointer = pointer;
            if (!last) {
                for (std::size_t rest = at + 1; rest < tokens.size(); ++rest)
                    escape_token(tokens[rest], member.pointer);
            }
            visit(member);
        } else {
            walk(child, tokens, at + 1, pointer, visit);
        }
    };
    if (json_is_array(container) && token == "*") {
        for (std::size_t i = 0; i < json_array_size(container); ++i) {
            pointer += '/';
            pointer += std::to_string(i);
            reach(json_array_get(container, i), {}, i);
            pointer.resize(length);
        }
        return;
    }
    escape_token(token, pointer);
    std::size_t index = 0;
    json_t *child = nullptr;
    if (json_is_array(container) && array_index(token, index)) {
        child = json_array_get(container, index);
    } else if (json_is_object(container)) {
        child = json_object_get(container, token.c_str());
    }
    reach(child, token, index);
    pointer.resize(length);
}

}  // namespace detail

template <typename Visit> void each_member(json_t *record, const FieldPath &path, Visit visit)
{
    std::string pointer;
    detail::walk(record, path.tokens, 0, pointer, visit);
}

}  // namespace qvcli
