/* SPDX-License-Identifier: MIT */
#include "fieldmap.h"

#include "commands.h"
#include "io.h"
#include "kinds.h"
#include "values.h"

#include <new>
#include <stdexcept>

namespace qvcli {

namespace {

// The text of a map file, read as records are read (a byte-order mark at
// its start skipped, gzip decompressed) and bounded as they are: a map
// file may hold map_max bytes.  UsageError where it cannot be read, with
// its reason.
constexpr std::size_t map_max = std::size_t{16} << 20U;

std::string map_file_text(const std::string &name, const Command *command)
{
    try {
        return read_file_text(name, map_max);
    } catch (const ReadError &error) {
        throw UsageError(std::string("--map: ") + error.what(), command);
    }
}

}  // namespace

// Builds two lists in one order, map files first and then --field options: compiled.sources holds
// the names for messages, sources what the library reads. With two map files and one option, the
// option is index 2 in both, so an index the library reports also picks the name.
CompiledMap compile_field_map(const std::vector<std::string> &map_files,
                              const std::vector<std::string> &field_options, const Command *command)
{
    CompiledMap compiled;
    compiled.sources.reserve(map_files.size() + field_options.size());
    std::vector<std::string> texts;
    texts.reserve(map_files.size());
    for (const std::string &name : map_files) {
        texts.push_back(map_file_text(name, command));
        compiled.sources.push_back("--map " + quoted(name));
    }
    // These entries point into texts and field_options without copying. They are made only once
    // texts is complete, since a string that moves may take its characters with it.
    std::vector<qvjson_map_source> sources;
    sources.reserve(texts.size() + field_options.size());
    for (const std::string &text : texts)
        sources.push_back({QVJSON_SOURCE_MAP, text.data(), text.size(), nullptr, 0, 0});
    for (const std::string &option : field_options) {
        sources.push_back({QVJSON_SOURCE_FIELD, option.data(), option.size(), nullptr, 0, 0});
        compiled.sources.push_back("--field " + quoted(option));
    }
    if (sources.empty())
        throw UsageError("no field map: --field PATH=KIND or --map MAPFILE", command);
    qvjson_map_error error{};
    compiled.map.reset(qvjson_map_compile(sources.data(), sources.size(), &error));
    if (!compiled.map) {
        // Running out of memory is not a mistake in the command line, so it does not become a
        // UsageError.
        if (error.code == QVJSON_MAP_ENOMEM)
            throw std::bad_alloc();
        std::string message(error.message);
        // These two codes involve a second source, which is named too unless it is the same one:
        // with source 1 and other 0, the message starts with name 1 and ends with name 0.
        if ((error.code == QVJSON_MAP_TWICE || error.code == QVJSON_MAP_MAY_MEET) &&
            error.other < compiled.sources.size() && error.other != error.source)
            message += " (the other: " + compiled.sources[error.other] + ")";
        if (error.source < compiled.sources.size())
            throw UsageError(compiled.sources[error.source] + ": " + message, command);
        throw UsageError(message, command);
    }
    const std::size_t size = qvjson_map_size(compiled.map.get());
    for (std::size_t i = 0; i < size; ++i) {
        qvjson_map_entry_info info{};
        // An entry that cannot be read is passed over here, as only its warning is wanted;
        // read_field_map throws for one.
        if (qvjson_map_entry(compiled.map.get(), i, &info) == 0 && info.warning != nullptr &&
            info.source < compiled.sources.size())
            write_message({compiled.sources[info.source], ": warning: ", info.warning});
    }
    return compiled;
}

std::vector<Field> read_field_map(const std::vector<std::string> &map_files,
                                  const std::vector<std::string> &field_options,
                                  const Command *command)
{
    // This also writes the map's warnings. The map is freed on return, so the fields must not keep
    // pointers into it.
    const CompiledMap compiled = compile_field_map(map_files, field_options, command);
    std::vector<Field> fields;
    const std::size_t size = qvjson_map_size(compiled.map.get());
    fields.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        qvjson_map_entry_info info{};
        if (qvjson_map_entry(compiled.map.get(), i, &info) != 0)
            throw std::bad_alloc();
        Field field;
        for (std::size_t token = 0; token < info.token_count; ++token) {
            const char *text = nullptr;
            std::size_t length = 0;
            if (qvjson_map_token(compiled.map.get(), i, token, &text, &length) != 0)
                throw std::logic_error("the field map has no such token");
            // Copies the token by its length, so that it outlives the map.
            field.path.tokens.emplace_back(text, length);
        }
        const std::string_view kind(info.kind);
        // For a time or a status, kind.kind stays null; otherwise the type keeps its default,
        // Type::kind.
        if (kind == "time") {
            field.kind.type = FieldKind::Type::time;
        } else if (kind == "status") {
            field.kind.type = FieldKind::Type::status;
        } else {
            field.kind.kind = find_kind(kind);
        }
        field.required = (info.flags & QVJSON_FIELD_REQUIRE) != 0;
        fields.push_back(std::move(field));
    }
    return fields;
}

bool detail::array_index(const std::string &token, std::size_t &index) noexcept
{
    // Eighteen digits stay below 10^18, so the sum below cannot overflow a 64-bit size_t. "0"
    // passes, "01" and "00" do not.
    if (token.empty() || token.size() > 18 || (token.size() > 1 && token.front() == '0'))
        return false;
    std::size_t value = 0;
    for (const char c : token) {
        if (c < '0' || c > '9')
            return false;
        // "120" gives 1, then 12, then 120.
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    // Set only on success: a refused token leaves the caller's index as it was.
    index = value;
    return true;
}

}  // namespace qvcli
