// SPDX-License-Identifier: MIT
// The record engine (qvjson_record) against a plain pass of its own scanner
// over the same bytes (qvrecord::check_record: every byte checked, nothing
// converted, nothing written), and against jansson's load and dump of each
// line, the way release 1.2 converted records.  Two sets of generated JSON
// Lines: the bench's flat records, and records shaped like real job records
// (nested arrays of jobs and attempts, nulls, a few broken lines).
//
//   qvjson_record_bench [--records N] [--repetitions R]
//
// Each repetition runs every variant once over the whole set, in the same
// order; the table gives the median nanoseconds a line and the median ratio
// to the scanner's pass taken within each repetition.  Before timing, the
// decoded output of the encoded records must be the input again.
#include "qvjson.h"
#include "qvrecord.hpp"

#include <jansson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// An output buffer for the record engine: it starts with no storage, grows through the callback
// stored in its fourth member, and keeps its capacity when a caller sets size back to 0 for the
// next line. The destructor frees the data, so a Buffer must not be copied: both copies would free
// the same block.
struct Buffer {
    qvjson_buffer buffer{nullptr, 0, 0, grow, nullptr};
    static int grow(qvjson_buffer *b, std::size_t needed)
    {
        // Doubling keeps the number of reallocations small, and adding needed makes even one very
        // long line fit in a single step. From empty, a need of 100 gives 0 * 2 + 100 + 4096 =
        // 4196 bytes; the same need again gives 12588.
        const std::size_t capacity = b->capacity * 2 + needed + 4096;
        // The result goes to a local first: when realloc fails the old block is still valid, and
        // b->data must keep pointing at it for the destructor to free.
        void *const data = std::realloc(b->data, capacity);
        if (data == nullptr)
            return -1;
        b->data = static_cast<char *>(data);
        b->capacity = capacity;
        return 0;
    }
    ~Buffer() { std::free(buffer.data); }
};

// A time as a JSON number, from 1300000000 to 1499999999 seconds, about half of them with a
// fraction of two digits.
std::string time_text(std::mt19937 &random)
{
    const long long seconds = 1300000000 + static_cast<long long>(random() % 200000000);
    if (random() % 2 == 0)
        return std::to_string(seconds);
    std::size_t hundredths = 1 + random() % 99;
    // No fraction may end in 0, a digit that the number's value does not carry, because measure
    // wants the decoded text back byte for byte. 40 becomes 41, and the largest multiple, 90,
    // becomes 91, so two digits remain enough.
    if (hundredths % 10 == 0)
        ++hundredths;
    // Below ten a zero is put in front: 7 must read .07, not .7.
    return std::to_string(seconds) + (hundredths < 10 ? ".0" : ".") + std::to_string(hundredths);
}

// The bench's records: flat, four mapped members among others.
std::vector<std::string> flat_records(std::size_t count)
{
    // The fixed seed gives every run of the same build the same lines, so that figures from
    // separate runs compare.
    std::mt19937 random(1);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        lines.push_back("{\"job_id\":" + std::to_string(1000000 + i) +
                        ",\"job_type\":" + std::to_string(random() % 30) +
                        ",\"job_state\":" + std::to_string(random() % 6) + ",\"retry_reason\":" +
                        std::to_string(random() % 30) + ",\"start_time\":" + time_text(random) +
                        ",\"client\":\"host-" + std::to_string(random() % 500) +
                        ".example\",\"policy\":\"daily\",\"kbytes\":" + std::to_string(random()) +
                        ",\"ratio\":0.918}");
    }
    return lines;
}

// Records shaped like real job records: nested jobs and attempts, nulls,
// a few broken lines.
std::vector<std::string> job_records(std::size_t count)
{
    std::mt19937 random(2);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        if (i % 500 == 499) {
            lines.push_back("{\"job_id\":" + std::to_string(i) + ",\"jobs\":[{\"job_state\":1}");
            continue;
        }
        // The spaces after colons and commas are deliberate input: the round trip compares whole
        // lines, so the engine has to keep them.
        std::string line = "{\"batch\":" + std::to_string(i) + ", \"jobs\": [";
        const int jobs = 1 + static_cast<int>(random() % 3);
        for (int j = 0; j < jobs; ++j) {
            line += std::string(j == 0 ? "" : ", ") +
                    "{\"job_type\": " + std::to_string(random() % 30) + ", \"job_state\": " +
                    (random() % 8 == 0 ? "null" : std::to_string(random() % 6)) +
                    ", \"start_time\": " + time_text(random) + ", \"client\": \"c" +
                    std::to_string(random() % 99) + "\", \"attempts\": [";
            // Zero attempts is possible and leaves an empty array, so the wildcard paths also meet
            // arrays with nothing in them.
            const int attempts = static_cast<int>(random() % 3);
            for (int a = 0; a < attempts; ++a) {
                line += std::string(a == 0 ? "" : ", ") +
                        "{\"status\": " + std::to_string(random() % 3) + ", \"reason\": " +
                        (random() % 4 == 0 ? "null" : std::to_string(random() % 30)) +
                        ", \"kb\": " + std::to_string(random()) + "}";
            }
            line += "]}";
        }
        line += "], \"note\": null}";
        lines.push_back(line);
    }
    return lines;
}

// Builds a map from texts of the form member=kind, or ends the program with status 2. The sources
// point into the strings of fields, which must therefore outlive the call. The caller releases the
// map with qvjson_map_free.
qvjson_record_map *compile(const std::vector<std::string> &fields)
{
    std::vector<qvjson_map_source> sources;
    sources.reserve(fields.size());
    for (const std::string &field : fields)
        sources.push_back({QVJSON_SOURCE_FIELD, field.data(), field.size(), nullptr, 0, 0});
    qvjson_map_error error{};
    qvjson_record_map *const map = qvjson_map_compile(sources.data(), sources.size(), &error);
    if (map == nullptr) {
        static_cast<void>(std::fprintf(stderr, "map: %s\n", error.message));
        std::exit(2);
    }
    return map;
}

// Converts every line outside the timing and returns the outputs in input order. A negative result
// from the engine ends the program with status 2.
std::vector<std::string> convert(const qvjson_record_map *map, int mode,
                                 const std::vector<std::string> &lines)
{
    std::vector<std::string> out;
    Buffer buffer;
    qvjson_record_options options{};
    options.mode = mode;
    for (const std::string &line : lines) {
        buffer.buffer.size = 0;
        if (qvjson_record(map, &options, line.data(), line.size(), &buffer.buffer, nullptr, nullptr,
                          nullptr, nullptr) < 0)
            std::exit(2);
        // Copied out, since the next line overwrites the same buffer.
        out.emplace_back(buffer.buffer.data, buffer.buffer.size);
    }
    return out;
}

using Clock = std::chrono::steady_clock;

// Nanoseconds a line of one pass of `run` over the lines.
template <typename Run> double per_line(const std::vector<std::string> &lines, Run run)
{
    const auto start = Clock::now();
    // Adding up the results and testing the sum gives the calls a visible use, so the compiler
    // cannot drop work whose result nobody reads.
    std::size_t sink = 0;
    for (const std::string &line : lines)
        sink += run(line);
    const auto end = Clock::now();
    if (sink == 1)
        std::printf(" ");
    // The lines must not be empty: their number is the divisor.
    return std::chrono::duration<double, std::nano>(end - start).count() /
           static_cast<double>(lines.size());
}

// Takes its own copy to sort, so the caller's samples stay in order of repetition. Needs at least
// one value; of an even number it takes the upper middle one, such as the third smallest of four.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void measure(const char *set, const std::vector<std::string> &raw,
             const std::vector<std::string> &fields, int repetitions)
{
    qvjson_record_map *const map = compile(fields);
    const std::vector<std::string> encoded = convert(map, QVJSON_RECORD_ENCODE, raw);
    // Compares every line byte for byte, the broken ones included, before anything is timed.
    if (convert(map, QVJSON_RECORD_DECODE, encoded) != raw) {
        static_cast<void>(std::fprintf(
            stderr, "%s: decoding the encoded records does not give them back\n", set));
        std::exit(1);
    }
    std::size_t bytes = 0;
    // One more byte a line for the newline, which the strings do not hold.
    for (const std::string &line : raw)
        bytes += line.size() + 1;
    Buffer buffer;
    // A map whose single entry matches no member of either set: its row shows what the engine
    // costs when it finds nothing to convert.
    const std::string nothing_field = "/no such member=job_state";
    const qvjson_map_source nothing_source = {
        QVJSON_SOURCE_FIELD, nothing_field.data(), nothing_field.size(), nullptr, 0, 0};
    qvjson_record_map *const nothing = qvjson_map_compile(&nothing_source, 1, nullptr);
    // Makes the timed call for a mode, with the map of fields unless another is given. The options
    // are captured by value because the local ends when this lambda returns; the buffer is shared
    // by reference, so its storage is reused across passes.
    const auto engine = [&](int mode, const qvjson_record_map *with = nullptr) {
        qvjson_record_options options{};
        options.mode = mode;
        return [&buffer, map = with == nullptr ? map : with, options](const std::string &line) {
            buffer.buffer.size = 0;
            const int verdict = qvjson_record(map, &options, line.data(), line.size(),
                                              &buffer.buffer, nullptr, nullptr, nullptr, nullptr);
            return verdict < 0 ? std::size_t{0} : static_cast<std::size_t>(verdict) + 1;
        };
    };
    const auto scan = [](const std::string &line) {
        return static_cast<std::size_t>(
            qvrecord::check_record(line.data(), line.data() + line.size()).fault);
    };
    // Allocated once, so the timed passes do not pay for it; the generated lines are far shorter
    // than this.
    std::vector<char> text(std::size_t{1} << 20U);
    const auto jansson = [&text](const std::string &line) {
        json_t *const record =
            json_loadb(line.data(), line.size(), JSON_REJECT_DUPLICATES | JSON_ALLOW_NUL, nullptr);
        // A broken line ends here without a dump, so it costs this variant only the failed load.
        if (record == nullptr)
            return std::size_t{0};
        const std::size_t size =
            json_dumpb(record, text.data(), text.size(), JSON_COMPACT | JSON_PRESERVE_ORDER);
        json_decref(record);
        return size;
    };
    // The rows are matched by position with times and against below: a variant added or moved here
    // must be added or moved in both.
    struct Variant {
        const char *name;
        std::vector<double> ns;
        std::vector<double> ratio;
    } variants[] = {{"scan (raw)", {}, {}},
                    {"scan (encoded)", {}, {}},
                    {"engine, nothing named", {}, {}},
                    {"encode", {}, {}},
                    {"decode", {}, {}},
                    {"validate", {}, {}},
                    {"jansson load+dump (raw)", {}, {}}};
    for (int r = 0; r < repetitions; ++r) {
        const double scan_raw = per_line(raw, scan);
        const double scan_encoded = per_line(encoded, scan);
        // A braced list is evaluated from left to right, which fixes the order in which the
        // variants run.
        const double times[] = {scan_raw,
                                scan_encoded,
                                per_line(raw, engine(QVJSON_RECORD_ENCODE, nothing)),
                                per_line(raw, engine(QVJSON_RECORD_ENCODE)),
                                per_line(encoded, engine(QVJSON_RECORD_DECODE)),
                                per_line(encoded, engine(QVJSON_RECORD_VALIDATE)),
                                per_line(raw, jansson)};
        // Each variant is divided by the scan of the text it reads: encode reads raw lines, decode
        // and validate encoded ones. An encode of 600 ns against a raw scan of 400 ns gives 1.5.
        const double against[] = {scan_raw,     scan_encoded, scan_raw, scan_raw,
                                  scan_encoded, scan_encoded, scan_raw};
        for (std::size_t v = 0; v < std::size(variants); ++v) {
            variants[v].ns.push_back(times[v]);
            variants[v].ratio.push_back(times[v] / against[v]);
        }
    }
    const double line_bytes = static_cast<double>(bytes) / static_cast<double>(raw.size());
    std::printf("%s: %zu lines, %.1f bytes a line; map: %zu entries\n", set, raw.size(), line_bytes,
                fields.size());
    std::printf("  %-26s %10s %10s %12s  %s\n", "variant", "ns/line", "MB/s", "x scan", "goal");
    for (const Variant &variant : variants) {
        const double ns = median(variant.ns);
        // The median of the ratios, not the ratio of the medians, so it can differ slightly from
        // what the ns/line column suggests.
        const double ratio = median(variant.ratio);
        // Only these three rows have a goal. They are found by name, so renaming one in the table
        // means renaming it here.
        const bool engine_row = std::strcmp(variant.name, "encode") == 0 ||
                                std::strcmp(variant.name, "decode") == 0 ||
                                std::strcmp(variant.name, "validate") == 0;
        // Judged before rounding: 2.004 prints as 2.00 and still misses the goal.
        const char *const goal = !engine_row    ? ""
                                 : ratio <= 2.0 ? "<= 2x scan: met"
                                                : "<= 2x scan: NOT MET";
        // Bytes per nanosecond times 1000 is MB/s: 200 bytes in 400 ns make 500. The raw line
        // length is used in every row, also for those that read encoded lines.
        std::printf("  %-26s %10.1f %10.1f %12.2f  %s\n", variant.name, ns, line_bytes / ns * 1e3,
                    ratio, goal);
    }
    qvjson_map_free(nothing);
    qvjson_map_free(map);
}

}  // namespace

int main(int argc, char **argv)
{
    std::size_t records = 200000;
    int repetitions = 9;
    // Options are read in pairs; an unknown pair is skipped, and so is a last word without a
    // value. Both counts must be at least 1, because per_line divides by the number of lines and
    // median needs a sample.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--records") == 0) {
            records = std::strtoul(argv[i + 1], nullptr, 10);
        } else if (std::strcmp(argv[i], "--repetitions") == 0) {
            repetitions = static_cast<int>(std::strtol(argv[i + 1], nullptr, 10));
        }
    }
    std::printf("medians of %d repetitions, one thread\n", repetitions);
    measure("flat records", flat_records(records),
            {"job_type=job_type", "job_state=job_state", "retry_reason=retry_reason",
             "start_time=time"},
            repetitions);
    // These paths reach into the nested arrays, attempts inside jobs, where the flat set names its
    // members directly.
    measure("job records", job_records(records),
            {"/jobs/*/job_type=job_type", "/jobs/*/job_state=job_state", "/jobs/*/start_time=time",
             "/jobs/*/attempts/*/status=job_operation", "/jobs/*/attempts/*/reason=retry_reason"},
            repetitions);
    return 0;
}
