// SPDX-License-Identifier: MIT
// The record engine of qvjson.h held for tests, fuzzers and benchmarks: a
// compiled map that frees itself, a growing buffer, and one call's output
// and findings collected as strings.
#pragma once

#include "qvjson.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qvtest {

// Turns one call of the C record engine into values a test can compare. compile_fields lists its
// texts as sources and compiles them into a map held by a unique_ptr, with the compile error
// beside it. run_record then passes that map, the options and one line to the engine, which writes
// into a Buffer and reports findings through collect. Everything is copied into a Result, so
// nothing in it depends on the Buffer or on the engine's pointers afterwards.
struct MapFree {
    void operator()(qvjson_record_map *map) const noexcept { qvjson_map_free(map); }
};
using MapPtr = std::unique_ptr<qvjson_record_map, MapFree>;

struct CompiledMap {
    MapPtr map;
    qvjson_map_error error{};
};

// The map of the given --field texts, and of a map text where it is not empty
// (first).
inline CompiledMap compile_fields(const std::vector<std::string> &fields,
                                  const std::string &map_text = {})
{
    // Each source only points at the bytes of map_text or of a field, so those strings must stay
    // alive and unchanged through the compile call.
    std::vector<qvjson_map_source> sources;
    if (!map_text.empty())
        sources.push_back({QVJSON_SOURCE_MAP, map_text.data(), map_text.size(), nullptr, 0, 0});
    for (const std::string &field : fields)
        sources.push_back({QVJSON_SOURCE_FIELD, field.data(), field.size(), nullptr, 0, 0});
    CompiledMap compiled;
    compiled.map.reset(qvjson_map_compile(sources.data(), sources.size(), &compiled.error));
    return compiled;
}

// The has_ flags keep a null pointer from the engine apart from an empty text, which the strings
// alone could not tell.
struct Finding {
    std::string category;
    bool warning = false;
    std::size_t entry = 0;
    bool has_pointer = false;
    std::string pointer;
    bool has_value = false;
    std::string value;
    bool has_written = false;
    std::string written;
    std::string message;
    std::size_t offset = 0;
};

struct Result {
    int code = 0;
    std::string out;
    std::vector<Finding> findings;
    qvjson_record_stats stats{};
};

// A buffer that grows with realloc; `limit`, where not 0, is the most it
// grows to, so that a test can make grow fail.
struct Buffer {
    qvjson_buffer buffer{nullptr, 0, 0, grow, nullptr};
    std::size_t limit = 0;

    // grow finds its Buffer, and so the limit, through this pointer; a copy would point at the
    // original and free the same block twice, hence no copying.
    Buffer() { buffer.context = this; }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;
    ~Buffer() { std::free(buffer.data); }

    static int grow(qvjson_buffer *b, std::size_t needed)
    {
        const auto *const self = static_cast<const Buffer *>(b->context);
        // Doubling keeps reallocations few, and adding needed makes one step enough: capacity 0
        // and needed 10 give 26, then needed 30 gives 98.
        std::size_t capacity = b->capacity * 2 + needed + 16;
        if (self->limit != 0) {
            if (b->size + needed > self->limit)
                return -1;
            // Under a limit the block takes its full size at once, so later calls fail only by the
            // check above or in realloc.
            capacity = self->limit;
        }
        void *const data = std::realloc(b->data, capacity);
        // A failed realloc leaves the old block in place, still owned by data and freed by the
        // destructor.
        if (data == nullptr)
            return -1;
        b->data = static_cast<char *>(data);
        b->capacity = capacity;
        return 0;
    }
    std::string text() const { return {buffer.data == nullptr ? "" : buffer.data, buffer.size}; }
};

// The context must be a std::vector<Finding>, as run_record passes it.
inline void collect(void *context, const qvjson_finding *finding)
{
    auto &findings = *static_cast<std::vector<Finding> *>(context);
    Finding f;
    const char *const name = qvjson_category_name(finding->category);
    f.category = name == nullptr ? "?" : name;
    f.warning = finding->warning != 0;
    f.entry = finding->entry;
    f.has_pointer = finding->pointer != nullptr;
    if (f.has_pointer)
        f.pointer.assign(finding->pointer, finding->pointer_length);
    f.has_value = finding->value != nullptr;
    if (f.has_value)
        f.value.assign(finding->value, finding->value_length);
    f.has_written = finding->written != nullptr;
    if (f.has_written)
        f.written.assign(finding->written, finding->written_length);
    f.message.assign(finding->message, finding->message_length);
    f.offset = finding->offset;
    findings.push_back(std::move(f));
}

inline qvjson_record_options options_of(int mode, unsigned flags = 0, std::size_t precision = 0)
{
    qvjson_record_options options{};
    options.mode = mode;
    options.flags = flags;
    options.precision = precision;
    return options;
}

inline Result run_record(const qvjson_record_map *map, const qvjson_record_options &options,
                         const std::string &line, unsigned char *matched = nullptr)
{
    Result result;
    Buffer out;
    result.code = qvjson_record(map, &options, line.data(), line.size(), &out.buffer, collect,
                                &result.findings, matched, &result.stats);
    // Taken whatever the code, so output written before a failure shows too.
    result.out = out.text();
    return result;
}

}  // namespace qvtest
