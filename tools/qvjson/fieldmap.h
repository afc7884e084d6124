// SPDX-License-Identifier: MIT
// The field map of `record`, `validate` and `schema`: the library's
// compiled map, made from --map MAPFILE and --field PATH=KIND.
#pragma once

#include "qvjson.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qvcli {

struct Command;

struct MapDeleter {
    void operator()(qvjson_record_map *map) const noexcept { qvjson_map_free(map); }
};
using MapPtr = std::unique_ptr<qvjson_record_map, MapDeleter>;

// The library's map of the map files (first, in their order) and of each
// --field, and for each of its sources the name messages give it
// (--map "FILE", --field "PATH=KIND").  UsageError, with the library's
// message after the source's name, for a map that is not one, a file
// that cannot be read; the message's help is command's.  The warnings of
// the map's entries are written on standard error.
struct CompiledMap {
    MapPtr map;
    std::vector<std::string> sources;
};
CompiledMap compile_field_map(const std::vector<std::string> &map_files,
                              const std::vector<std::string> &field_options,
                              const Command *command);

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
    bool required = false;  // marked with '!' or "require": true
};

// The fields of the compiled map of compile_field_map, in its order.
std::vector<Field> read_field_map(const std::vector<std::string> &map_files,
                                  const std::vector<std::string> &field_options,
                                  const Command *command);

namespace detail {

// The decimal index of an array element as RFC 6901 writes it: digits
// without a leading zero.  False for any other token.
bool array_index(const std::string &token, std::size_t &index) noexcept;

}  // namespace detail

}  // namespace qvcli
