// SPDX-License-Identifier: MIT
// The converters against their floors and against what a caller would write
// instead, in one run.
//
// A case is one benchmark, named family/case, that measures several
// variants: "converter" is the library; "floor:..." is what jansson alone
// costs for the same value (a forward converter can do no better than
// json_stringn_nocheck of its final text, a reverse one no better than
// json_string_value and one strcmp); "alt:..." is a usual alternative that
// gives the same result; "before:..." is the library's own routine as
// release 1.2 began with it (previous.h), for the figures before and after
// a change in one run.  The variants run in turn, in slices of
// slice_calls calls each, so that all of them see the machine in the same
// state; each is reported as a counter in nanoseconds per call.  Before a
// case is registered, its floors and alternatives are checked to produce
// exactly what the converter produces, so that every ratio compares equal
// work.  bench/report turns the counters into ratios.
#include "kind_model.h"
#include "previous.h"
#include "qvjson.hpp"

#include <benchmark/benchmark.h>

#include <sys/time.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using qvjson::json_ptr;
using qvtest::KindModel;

// Values and texts that the benchmarks borrow; they live until the end of
// the run and never move.
std::deque<json_ptr> &values()
{
    static std::deque<json_ptr> all;
    return all;
}
std::deque<std::string> &texts()
{
    static std::deque<std::string> all;
    return all;
}

const json_t *keep_value(const std::string &text)
{
    values().emplace_back(json_stringn(text.data(), text.size()));
    return values().back().get();
}

// A copy of text at its own address, so that a comparison with it reads
// both strings to the end.
const std::string &keep_text(const std::string &text)
{
    texts().push_back(text);
    return texts().back();
}

[[noreturn]] void mismatch(const std::string &what)
{
    static_cast<void>(std::fprintf(stderr, "benchmark set-up: %s\n", what.c_str()));
    std::exit(1);
}

std::string text_of(json_t *json)
{
    const json_ptr owned(json);
    const char *text = json_string_value(owned.get());
    if (text == nullptr)
        mismatch("a converter gave no string");
    return text;
}

void release(json_t *json)
{
    benchmark::DoNotOptimize(json);
    json_decref(json);
}

// slice_calls calls of a variant.
using Slice = std::function<void(int)>;

template <typename Body> Slice calls_of(Body body)
{
    return [body](int calls) {
        for (int i = 0; i < calls; ++i)
            body();
    };
}

struct Variant {
    std::string name;
    Slice run;
};

constexpr int slice_calls = 512;

void add_case(const std::string &name, const std::vector<Variant> &variants)
{
    benchmark::RegisterBenchmark(name.c_str(), [variants](benchmark::State &state) {
        using Clock = std::chrono::steady_clock;
        std::vector<Clock::duration> spent(variants.size());
        std::size_t first = 0;
        for (auto _ : state) {
            // Each round starts with another variant, so that none always
            // follows the same one.
            for (std::size_t i = 0; i < variants.size(); ++i) {
                const std::size_t v = (first + i) % variants.size();
                const Clock::time_point begin = Clock::now();
                variants[v].run(slice_calls);
                spent[v] += Clock::now() - begin;
            }
            first = (first + 1) % variants.size();
        }
        for (std::size_t v = 0; v < variants.size(); ++v) {
            const double ns = std::chrono::duration<double, std::nano>(spent[v]).count();
            state.counters[variants[v].name] =
                benchmark::Counter(ns / slice_calls, benchmark::Counter::kAvgIterations);
        }
    });
}

/* ---- Forward converters ------------------------------------------------ */

// The converter of code and the floors of the text it gives.
void add_forward(const std::string &name, json_t *(*forward)(int), int code)
{
    const std::string &text = keep_text(text_of(forward(code)));
    const char *data = text.c_str();
    const std::size_t length = text.size();
    add_case("forward/" + name,
             {{"converter", calls_of([forward, code] { release(forward(code)); })},
              {"floor:stringn_nocheck",
               calls_of([data, length] { release(json_stringn_nocheck(data, length)); })},
              {"floor:string", calls_of([data] { release(json_string(data)); })}});
}

/* ---- Reverse converters ------------------------------------------------ */

// The lookup of release 1.2's start for a kind, made once and kept.
const qvprevious::Names &previous_names(const KindModel &kind)
{
    static std::deque<std::pair<std::string, qvprevious::Names>> made;
    for (const auto &[stem, names] : made) {
        if (stem == kind.name)
            return names;
    }
    made.emplace_back(kind.name, qvprevious::names_of(kind.list));
    return made.back().second;
}

void add_reverse(const std::string &name, const KindModel &kind, const std::string &text,
                 int expected)
{
    const json_t *value = keep_value(text);
    const char *copy = keep_text(text).c_str();
    const qvprevious::Names *previous = &previous_names(kind);
    const int fallback = kind.fallback;
    if (kind.reverse(value) != expected)
        mismatch(name + ": the reverse converter gave another code");
    if (qvprevious::reverse(*previous, value, fallback) != expected)
        mismatch(name + ": the previous lookup gave another code");
    add_case("reverse/" + name,
             {{"converter", calls_of([reverse = kind.reverse, value] {
                   benchmark::DoNotOptimize(reverse(value));
               })},
              {"before:lookup", calls_of([previous, value, fallback] {
                   benchmark::DoNotOptimize(qvprevious::reverse(*previous, value, fallback));
               })},
              {"floor:string_value+strcmp", calls_of([value, copy] {
                   const char *other = copy;
                   benchmark::DoNotOptimize(other);
                   benchmark::DoNotOptimize(std::strcmp(json_string_value(value), other));
               })}});
}

// The reader that reports failure against the reverse converter of the same
// kind on the same text, and the same floor.
void add_parse(const std::string &name, const KindModel &kind, const std::string &text, bool known)
{
    const json_t *value = keep_value(text);
    const char *copy = keep_text(text).c_str();
    const qvprevious::Names *previous = &previous_names(kind);
    int code = 0;
    if ((kind.parse(value, &code) == 0) != known || (known && code != kind.reverse(value)))
        mismatch(name + ": the reader that reports failure gave another verdict");
    int before = 0;
    if ((qvprevious::parse(*previous, value, &before) == 0) != known || (known && before != code))
        mismatch(name + ": the previous reader that reports failure gave another verdict");
    add_case("parse/" + name,
             {{"converter", calls_of([parse = kind.parse, value] {
                   int parsed = 0;
                   benchmark::DoNotOptimize(parse(value, &parsed));
                   benchmark::DoNotOptimize(parsed);
               })},
              {"before:lookup", calls_of([previous, value] {
                   int parsed = 0;
                   benchmark::DoNotOptimize(qvprevious::parse(*previous, value, &parsed));
                   benchmark::DoNotOptimize(parsed);
               })},
              {"alt:value", calls_of([reverse = kind.reverse, value] {
                   benchmark::DoNotOptimize(reverse(value));
               })},
              {"floor:string_value+strcmp", calls_of([value, copy] {
                   const char *other = copy;
                   benchmark::DoNotOptimize(other);
                   benchmark::DoNotOptimize(std::strcmp(json_string_value(value), other));
               })}});
}

// The codes from 0 up that a kind's table names, as its forward converter
// tells them: those whose text is not their unknown-value form.  The
// fallback is left out: where it has a name (the kinds with reserved codes),
// that is the last of the reserved names, which are written before the
// table is looked at.
struct Slots {
    int first = -1;
    int last = -1;
};

Slots named_slots(const KindModel &kind)
{
    Slots slots;
    for (int code = 0; code <= qvtest::written_reach; ++code) {
        if (code == kind.fallback || text_of(kind.forward(code)) == qvtest::unknown_form(code))
            continue;
        if (slots.first < 0)
            slots.first = code;
        slots.last = code;
    }
    if (slots.first < 0)
        mismatch(std::string(kind.name) + ": no named code");
    return slots;
}

void add_kind(const KindModel &kind)
{
    const Slots slots = named_slots(kind);
    const int unknown = slots.last + 1;
    const std::string name = kind.name;
    const std::string first = text_of(kind.forward(slots.first));
    std::string last = text_of(kind.forward(slots.last));

    add_forward(name + ".first", kind.forward, slots.first);
    add_forward(name + ".last", kind.forward, slots.last);
    add_forward(name + ".unknown", kind.forward, unknown);
    add_reverse(name + ".first", kind, first, slots.first);
    add_reverse(name + ".last", kind, last, slots.last);
    add_reverse(name + ".unknown", kind, qvtest::unknown_form(unknown), unknown);
    add_parse(name + ".first", kind, first, true);
    add_parse(name + ".last", kind, last, true);
    add_parse(name + ".unknown", kind, qvtest::unknown_form(unknown), true);
    // A miss as close to a name as it gets: the last name, its last letter
    // changed.
    last.back() = last.back() == 'x' ? 'y' : 'x';
    add_reverse(name + ".miss", kind, last, kind.fallback);
    add_parse(name + ".miss", kind, last, false);
    const std::string fallback_text = text_of(kind.forward(kind.fallback));
    if (fallback_text != qvtest::unknown_form(kind.fallback)) {
        // The reserved name compared last.
        add_forward(name + ".reserved", kind.forward, kind.fallback);
        add_reverse(name + ".reserved", kind, fallback_text, kind.fallback);
        add_parse(name + ".reserved", kind, fallback_text, true);
    }
}

// The kind of the registry with that stem.
const KindModel &registry_kind(const std::string &stem)
{
    static const std::vector<KindModel> kinds = qvtest::registry_kinds();
    for (const KindModel &kind : kinds) {
        if (stem == kind.name)
            return kind;
    }
    mismatch("no kind " + stem);
}

void add_codes()
{
    for (const KindModel &kind : qvtest::registry_kinds())
        add_kind(kind);

    // The longest unknown-value form, and the longest name (of them all).
    add_forward("job_type.unknown_int_min", json_job_type, -2147483647 - 1);
    add_reverse("job_type.unknown_int_min", registry_kind("job_type"), "UnknownValue -2147483648",
                -2147483647 - 1);
    add_forward("retry_reason.longest", json_retry_reason, 18);
    add_reverse("retry_reason.longest", registry_kind("retry_reason"),
                text_of(json_retry_reason(18)), 18);

    // A status code with a message, and one without.
    add_forward("ec_status.message", json_ec_status, 13);
    add_forward("ec_status.unknown", json_ec_status, 99);
}

/* ---- Timestamp writer -------------------------------------------------- */

constexpr struct timeval start = {1370088000, 250000};  // 2013-06-01 12:00:00.25

long cut_microseconds(long microseconds, std::size_t digits)
{
    long scale = 1;
    for (std::size_t i = digits; i < 6; ++i)
        scale *= 10;
    return microseconds / scale;
}

// gmtime_r and strftime, the fraction and the zone appended by hand.
json_t *write_strftime(const struct timeval &tv, std::size_t precision)
{
    struct tm fields = {};
    gmtime_r(&tv.tv_sec, &fields);
    char text[64];
    std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
    if (precision > 0) {
        const std::size_t digits = precision < 6 ? precision : 6;
        length += static_cast<std::size_t>(std::snprintf(text + length, sizeof text - length,
                                                         ".%0*ld", static_cast<int>(digits),
                                                         cut_microseconds(tv.tv_usec, digits)));
    }
    std::memcpy(text + length, " UTC", 5);
    return json_string(text);
}

// gmtime_r and one snprintf.
json_t *write_snprintf(const struct timeval &tv, std::size_t precision)
{
    struct tm fields = {};
    gmtime_r(&tv.tv_sec, &fields);
    char text[64];
    const std::size_t digits = precision < 6 ? precision : 6;
    // The texts fit: a four-digit year, at most six fraction digits.
    if (digits == 0) {
        static_cast<void>(std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC",
                                        fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
                                        fields.tm_hour, fields.tm_min, fields.tm_sec));
    } else {
        static_cast<void>(std::snprintf(
            text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%0*ld UTC", fields.tm_year + 1900,
            fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
            static_cast<int>(digits), cut_microseconds(tv.tv_usec, digits)));
    }
    return json_string(text);
}

void add_writer(const std::string &name, std::size_t precision)
{
    const struct timeval tv = start;
    const std::string &text = keep_text(text_of(json_timeval(&tv, precision)));
    if (text_of(write_strftime(tv, precision)) != text ||
        text_of(write_snprintf(tv, precision)) != text)
        mismatch(name + ": an alternative writes another text");
    const char *data = text.c_str();
    const std::size_t length = text.size();
    add_case("writer/" + name,
             {{"converter", calls_of([tv, precision] { release(json_timeval(&tv, precision)); })},
              {"floor:string", calls_of([data] { release(json_string(data)); })},
              {"floor:stringn_nocheck",
               calls_of([data, length] { release(json_stringn_nocheck(data, length)); })},
              {"alt:gmtime_r+strftime",
               calls_of([tv, precision] { release(write_strftime(tv, precision)); })},
              {"alt:gmtime_r+snprintf",
               calls_of([tv, precision] { release(write_snprintf(tv, precision)); })}});
}

/* ---- Timestamp reader -------------------------------------------------- */

// The fraction at text ("." and digits) as microseconds; past its end in
// *end.
long read_fraction(const char *text, const char **end)
{
    *end = text;
    if (*text != '.')
        return 0;
    char *digits_end = nullptr;
    const long value = std::strtol(text + 1, &digits_end, 10);
    long scale = 1;
    for (const char *p = text + 1; p < digits_end; ++p)
        scale *= 10;
    *end = digits_end;
    return value * 1000000 / scale;
}

bool finish_reading(struct tm *fields, const char *rest, struct timeval *tv)
{
    const char *end = nullptr;
    const long microseconds = read_fraction(rest, &end);
    if (std::strcmp(end, " UTC") != 0)
        return false;
    tv->tv_sec = timegm(fields);
    tv->tv_usec = microseconds;
    return true;
}

bool read_strptime(const json_t *json, struct timeval *tv)
{
    const char *text = json_string_value(json);
    struct tm fields = {};
    const char *rest = strptime(text, "%Y-%m-%d %H:%M:%S", &fields);
    return rest != nullptr && finish_reading(&fields, rest, tv);
}

bool read_sscanf(const json_t *json, struct timeval *tv)
{
    const char *text = json_string_value(json);
    struct tm fields = {};
    int consumed = 0;
    if (std::sscanf(  // NOLINT(cert-err34-c)
            text, "%d-%d-%d %d:%d:%d%n", &fields.tm_year, &fields.tm_mon, &fields.tm_mday,
            &fields.tm_hour, &fields.tm_min, &fields.tm_sec, &consumed) != 6)
        return false;
    fields.tm_year -= 1900;
    fields.tm_mon -= 1;
    return finish_reading(&fields, text + consumed, tv);
}

void add_reader(const std::string &name, const std::string &text)
{
    const json_t *value = keep_value(text);
    struct timeval expected = {};
    struct timeval other = {};
    if (json_timeval_value(value, &expected) == nullptr)
        mismatch(name + ": the reader refuses the text");
    for (auto *alternative : {read_strptime, read_sscanf}) {
        if (!alternative(value, &other) || other.tv_sec != expected.tv_sec ||
            other.tv_usec != expected.tv_usec)
            mismatch(name + ": an alternative reads another time");
    }
    if (qvprevious::timeval_value(value, &other) == nullptr || other.tv_sec != expected.tv_sec ||
        other.tv_usec != expected.tv_usec)
        mismatch(name + ": the previous reader reads another time");
    add_case("reader/" + name,
             {{"converter", calls_of([value] {
                   struct timeval tv;
                   benchmark::DoNotOptimize(json_timeval_value(value, &tv));
                   benchmark::DoNotOptimize(tv);
               })},
              {"before:reader", calls_of([value] {
                   struct timeval tv;
                   benchmark::DoNotOptimize(qvprevious::timeval_value(value, &tv));
                   benchmark::DoNotOptimize(tv);
               })},
              {"floor:string_value+strlen", calls_of([value] {
                   benchmark::DoNotOptimize(std::strlen(json_string_value(value)));
               })},
              {"alt:strptime+timegm", calls_of([value] {
                   struct timeval tv;
                   benchmark::DoNotOptimize(read_strptime(value, &tv));
                   benchmark::DoNotOptimize(tv);
               })},
              {"alt:sscanf+timegm", calls_of([value] {
                   struct timeval tv;
                   benchmark::DoNotOptimize(read_sscanf(value, &tv));
                   benchmark::DoNotOptimize(tv);
               })}});
}

void add_times()
{
    add_writer("timeval.precision0", 0);
    add_writer("timeval.precision3", 3);
    add_writer("timeval.precision6", 6);
    add_reader("timeval.whole", "2013-06-01 12:00:00 UTC");
    add_reader("timeval.fraction", "2013-06-01 12:00:00.250 UTC");

    const std::string &text = keep_text(text_of(json_time_t(start.tv_sec)));
    const char *data = text.c_str();
    const std::size_t length = text.size();
    add_case("writer/time_t", {{"converter", calls_of([] { release(json_time_t(start.tv_sec)); })},
                               {"floor:string", calls_of([data] { release(json_string(data)); })},
                               {"floor:stringn_nocheck", calls_of([data, length] {
                                    release(json_stringn_nocheck(data, length));
                                })}});
    const json_t *value = keep_value(text);
    add_case(
        "reader/time_t",
        {{"converter", calls_of([value] { benchmark::DoNotOptimize(json_time_t_value(value)); })},
         {"floor:string_value+strlen",
          calls_of([value] { benchmark::DoNotOptimize(std::strlen(json_string_value(value))); })}});
}

/* ---- Mixed workload ---------------------------------------------------- */

// The fields of a job record, written and read back: names, an unknown
// code, a miss, two timestamps; the floor does the same with jansson alone.
// On one thread and on every core, each thread runs the two in turn, in
// slices of rounds_per_slice rounds, so that both see the same machine and
// the same neighbours; each is reported as calls per second per thread.
constexpr int calls_per_round = 15;
constexpr int rounds_per_slice = 64;

void add_mixed()
{
    struct Name {
        json_t *(*forward)(int);
        int code;
    };
    static const Name names[] = {
        {json_job_type, 0},     {json_job_state, 1},     {json_policy_type, 13},
        {json_retry_reason, 5}, {json_job_operation, 3}, {json_job_type, 35},
    };
    static std::vector<const std::string *> name_texts;
    for (const Name &name : names)
        name_texts.push_back(&keep_text(text_of(name.forward(name.code))));
    const struct timeval tv = start;
    const std::string &stamp = keep_text(text_of(json_timeval(&tv, 3)));
    const std::string &stamp_whole = keep_text(text_of(json_time_t(tv.tv_sec)));

    struct Lookup {
        int (*reverse)(const json_t *);
        const json_t *value;
        const char *copy;
    };
    static std::vector<Lookup> lookups;
    // Four names, and a miss: the fourth job operation's name with its last
    // two letters swapped.
    std::string miss = text_of(json_job_operation(3));
    std::swap(miss[miss.size() - 2], miss[miss.size() - 1]);
    const std::pair<int (*)(const json_t *), std::string> reverse_texts[] = {
        {json_job_type_value, text_of(json_job_type(0))},
        {json_job_state_value, text_of(json_job_state(1))},
        {json_policy_type_value, text_of(json_policy_type(13))},
        {json_retry_reason_value, text_of(json_retry_reason(2))},
        {json_job_operation_value, miss},
    };
    for (const auto &[reverse, text] : reverse_texts)
        lookups.push_back({reverse, keep_value(text), keep_text(text).c_str()});
    const json_t *stamp_value = keep_value(stamp);
    const json_t *stamp_whole_value = keep_value(stamp_whole);

    const Slice library = calls_of([tv, stamp_value, stamp_whole_value] {
        for (const Name &name : names)
            release(name.forward(name.code));
        release(json_timeval(&tv, 3));
        release(json_time_t(tv.tv_sec));
        for (const Lookup &lookup : lookups)
            benchmark::DoNotOptimize(lookup.reverse(lookup.value));
        struct timeval read;
        benchmark::DoNotOptimize(json_timeval_value(stamp_value, &read));
        benchmark::DoNotOptimize(json_time_t_value(stamp_whole_value));
    });
    const Slice floor = calls_of([&stamp, &stamp_whole, stamp_value, stamp_whole_value] {
        for (const std::string *text : name_texts)
            release(json_stringn_nocheck(text->c_str(), text->size()));
        release(json_string(stamp.c_str()));
        release(json_string(stamp_whole.c_str()));
        for (const Lookup &lookup : lookups) {
            const char *other = lookup.copy;
            benchmark::DoNotOptimize(other);
            benchmark::DoNotOptimize(std::strcmp(json_string_value(lookup.value), other));
        }
        benchmark::DoNotOptimize(std::strlen(json_string_value(stamp_value)));
        benchmark::DoNotOptimize(std::strlen(json_string_value(stamp_whole_value)));
    });

    auto body = [library, floor](benchmark::State &state) {
        using Clock = std::chrono::steady_clock;
        Clock::duration spent[2] = {};
        const Slice *const runs[2] = {&library, &floor};
        std::size_t first = static_cast<std::size_t>(state.thread_index()) % 2;
        for (auto _ : state) {
            for (std::size_t i = 0; i < 2; ++i) {
                const std::size_t v = (first + i) % 2;
                const Clock::time_point begin = Clock::now();
                (*runs[v])(rounds_per_slice);
                spent[v] += Clock::now() - begin;
            }
            first = 1 - first;
        }
        const double calls =
            static_cast<double>(state.iterations()) * rounds_per_slice * calls_per_round;
        const char *const names_of_runs[2] = {"converter", "floor:jansson"};
        for (std::size_t v = 0; v < 2; ++v) {
            const double seconds = std::chrono::duration<double>(spent[v]).count();
            state.counters[names_of_runs[v]] =
                benchmark::Counter(calls / seconds, benchmark::Counter::kAvgThreads);
        }
    };
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    for (const int threads : {1, cores}) {
        benchmark::RegisterBenchmark("mixed/record", body)->Threads(threads)->UseRealTime();
        if (cores <= 1)
            break;
    }
}

}  // namespace

int main(int argc, char **argv)
{
    add_codes();
    add_times();
    add_mixed();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
