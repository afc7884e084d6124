/* SPDX-License-Identifier: MIT */
/*
 * qvjson.hpp - the converters of qvjson.h for C++17 callers.
 *
 * Header-only: every function is an inline call of the C converter of the
 * same stem, so this layer adds nothing to the library's ABI and needs no
 * library of its own.
 *
 * Ownership.  Forward converters return a json_ptr, which owns the new
 * reference and releases it with json_decref(); it is empty where the C
 * converter returns NULL (jansson could not allocate the value, or, for the
 * timestamp writers, the time has no text).  Readers borrow: they take the
 * handle itself or a const json_t * (a member borrowed from an object), which
 * may be NULL or a JSON value of any kind.  text() of a temporary handle does
 * not compile, as its view would outlive the value.
 *
 * Codes.  The code readers return the C converters' int unchanged, the
 * kind's fallback included (kind::fallback); the <stem>_parse readers return
 * std::optional<int>, empty where the text is not known, as json_<stem>_parse
 * reports it (since 1.1).  The timestamp readers return
 * std::optional, empty where the text does not read, so that a failure is
 * told apart from the time 1969-12-31 23:59:59 UTC (-1).
 *
 * Names.  <stem>_names() gives the kind's names as json_<stem>_names lists
 * them (since 1.2): a range of qvjson_name over the library's static data,
 * in order of code, with nothing to release.
 *
 *   qvjson::json_ptr state = qvjson::job_state(1);  // "Active"
 *   int code = qvjson::job_state_value(state);      // 1
 *   std::optional<int> known = qvjson::job_state_parse(state);  // 1
 *   for (const qvjson_name &name : qvjson::job_state_names())
 *       std::cout << name.code << ' ' << qvjson::name_text(name) << '\n';
 *
 * Records.  record_map owns a compiled field map (since 1.3) and frees it:
 *
 *   qvjson_map_source field = {QVJSON_SOURCE_FIELD, "state=job_state", 15};
 *   qvjson::record_map map = qvjson::compile_map(&field, 1);
 */
#ifndef QVJSON_HPP
#define QVJSON_HPP

#if __cplusplus < 201703L
#  error "qvjson.hpp needs C++17; from older C++ include qvjson.h"
#endif

#include "qvjson.h"
#include "qvjson_kinds.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <ratio>
#include <string_view>
#include <type_traits>

namespace qvjson {

/* ---- The version ---------------------------------------------------------- */

// The version of the library that is loaded (qvjson_version_str, since 1.1);
// QVJSON_VERSION_STRING is that of the headers.
[[nodiscard]] inline std::string_view version() noexcept
{
    return qvjson_version_str();
}

/* ---- Owning handle ------------------------------------------------------ */

// Releases one reference of a JSON value.
struct json_decref_deleter {
    void operator()(json_t *json) const noexcept { json_decref(json); }
};

// Owns one reference of a JSON value: json_ptr(json_object()) takes over a
// new reference; json_ptr(json_incref(borrowed)) shares a borrowed one.
using json_ptr = std::unique_ptr<json_t, json_decref_deleter>;

// The text of a JSON string, valid while the value lives; empty for NULL or
// a value that is not a string.  A text stops at its first NUL, as the
// readers see it.
[[nodiscard]] inline std::optional<std::string_view> text(const json_t *json) noexcept
{
    const char *const value = json_string_value(json);
    if (value == nullptr)
        return std::nullopt;
    return std::string_view(value);
}
[[nodiscard]] inline std::optional<std::string_view> text(const json_ptr &json) noexcept
{
    return text(json.get());
}
// A temporary handle releases its value at the end of the statement, and
// the view would point into freed memory: keep the handle in a variable.
std::optional<std::string_view> text(const json_ptr &&json) = delete;

/* ---- Names ---------------------------------------------------------------- */

// The names of a kind, a view of the library's static array: begin() to
// end() in order of code.
class name_range {
  public:
    constexpr name_range() noexcept = default;
    constexpr name_range(const qvjson_name *first, std::size_t size) noexcept
        : first_(first), size_(size)
    {
    }
    [[nodiscard]] constexpr const qvjson_name *begin() const noexcept { return first_; }
    [[nodiscard]] constexpr const qvjson_name *end() const noexcept { return first_ + size_; }
    [[nodiscard]] constexpr std::size_t size() const noexcept { return size_; }
    [[nodiscard]] constexpr bool empty() const noexcept { return size_ == 0; }
    [[nodiscard]] constexpr const qvjson_name &operator[](std::size_t i) const noexcept
    {
        return first_[i];
    }

  private:
    const qvjson_name *first_ = nullptr;
    std::size_t size_ = 0;
};

// The exact text of a name.
[[nodiscard]] constexpr std::string_view name_text(const qvjson_name &name) noexcept
{
    return {name.text, name.length};
}

// Whether a name is that of a reserved code, outside the kind's table.
[[nodiscard]] constexpr bool is_reserved(const qvjson_name &name) noexcept
{
    return (name.flags & QVJSON_NAME_RESERVED) != 0;
}

/* ---- Coded values --------------------------------------------------------
 * For every kind of qvjson_kinds.h: <stem>(code), the json_ptr of
 * json_<stem>(code); <stem>_value(json) of a handle or of a borrowed
 * const json_t *, json_<stem>_value(json); <stem>_parse(json) of either,
 * the code that json_<stem>_parse stores, or empty where it fails; and
 * <stem>_names(), the range of json_<stem>_names. */

#define QVJSON_HPP_CONVERTERS(stem, fallback)                                                      \
  [[nodiscard]] inline json_ptr stem(int code) noexcept                                            \
  {                                                                                                \
    return json_ptr(json_##stem(code));                                                            \
  }                                                                                                \
  [[nodiscard]] inline int stem##_value(const json_t *json) noexcept                               \
  {                                                                                                \
    return json_##stem##_value(json);                                                              \
  }                                                                                                \
  [[nodiscard]] inline int stem##_value(const json_ptr &json) noexcept                             \
  {                                                                                                \
    return json_##stem##_value(json.get());                                                        \
  }                                                                                                \
  [[nodiscard]] inline std::optional<int> stem##_parse(const json_t *json) noexcept                \
  {                                                                                                \
    int code = 0;                                                                                  \
    if (json_##stem##_parse(json, &code) != 0)                                                     \
      return std::nullopt;                                                                         \
    return code;                                                                                   \
  }                                                                                                \
  [[nodiscard]] inline std::optional<int> stem##_parse(const json_ptr &json) noexcept              \
  {                                                                                                \
    return stem##_parse(json.get());                                                               \
  }                                                                                                \
  [[nodiscard]] inline name_range stem##_names() noexcept                                          \
  {                                                                                                \
    std::size_t count = 0;                                                                         \
    const qvjson_name *const first = json_##stem##_names(&count);                                  \
    return name_range(first, count);                                                               \
  }
QVJSON_KIND_LIST(QVJSON_HPP_CONVERTERS)
#undef QVJSON_HPP_CONVERTERS

// A reader of a kind, called as the readers above are: with a borrowed
// const json_t * or with a handle.  It converts to the plain function
// pointer that the members of a kind were in 1.0.
template <typename Result> struct kind_reader_of {
    using function = Result (*)(const json_t *) noexcept;
    function read;  // json_<stem>_value, or the wrapper of json_<stem>_parse
    [[nodiscard]] Result operator()(const json_t *json) const noexcept { return read(json); }
    [[nodiscard]] Result operator()(const json_ptr &json) const noexcept
    {
        return read(json.get());
    }
    constexpr operator function() const noexcept { return read; }
};
using kind_reader = kind_reader_of<int>;

// The names of a kind, called as kind.names(): the range of its
// <stem>_names(), or an empty one where the kind was written out without.
struct kind_names {
    using function = name_range (*)() noexcept;
    function list;
    [[nodiscard]] name_range operator()() const noexcept
    {
        return list != nullptr ? list() : name_range();
    }
};

// A kind of coded value with its converters, for code that does the same
// for every kind.  The members that later releases added come last (parse
// in 1.1, names in 1.2), so that a kind written out with the members of an
// earlier release still compiles.
struct kind {
    std::string_view name;  // the stem: "job_state"
    json_ptr (*encode)(int) noexcept;
    kind_reader decode;
    int fallback;  // what decode returns for a text it does not know
    kind_reader_of<std::optional<int>> parse = {nullptr};  // empty for such a text
    kind_names names = {nullptr};                          // its names in order of code
};

// Every kind, in the registry's order.
#define QVJSON_HPP_KIND(stem, fallback)                                                            \
  kind{#stem,                                                                                      \
       stem,                                                                                       \
       kind_reader{stem##_value},                                                                  \
       fallback,                                                                                   \
       kind_reader_of<std::optional<int>>{stem##_parse},                                           \
       kind_names{stem##_names}},
inline constexpr kind kinds[] = {QVJSON_KIND_LIST(QVJSON_HPP_KIND)};
#undef QVJSON_HPP_KIND

/* ---- Status codes --------------------------------------------------------- */

[[nodiscard]] inline json_ptr ec_status(int status) noexcept
{
    return json_ptr(json_ec_status(status));
}

/* ---- Times -----------------------------------------------------------------
 * timestamp(tv, precision) is json_timeval and keeps all six fraction digits
 * unless told otherwise, so that a timeval written and read back is the same;
 * timestamp(t) is json_time_t.  A std::chrono::system_clock::time_point of
 * any integer duration is written as the timeval of its microseconds, cut
 * towards the past.  The readers are empty where the text does not read:
 * timestamp_value gives the timeval, timestamp_seconds its seconds and
 * timestamp_time_point<Duration> a time_point. */

namespace detail {

using ticks = std::intmax_t;
constexpr ticks microseconds_per_second = 1000000;

// The microseconds of count ticks of Period seconds, as a timeval cut
// towards the past ({-2, 500000} for -1.5 s); empty where the seconds do
// not fit time_t.  Exact for every period whose arithmetic fits 64 bits.
template <typename Rep, typename Period>
constexpr std::optional<struct timeval> to_timeval(Rep count) noexcept
{
    static_assert(std::is_integral_v<Rep>, "a time_point of integer ticks: floating-point "
                                           "ticks cannot keep microseconds at all times");
    constexpr ticks num = Period::num;
    constexpr ticks den = Period::den;
    static_assert(den - 1 <= std::numeric_limits<ticks>::max() / num &&
                      (den <= std::numeric_limits<ticks>::max() / microseconds_per_second ||
                       den % microseconds_per_second == 0),
                  "a period whose microseconds do not fit 64-bit arithmetic");
    if constexpr (std::is_unsigned_v<Rep> && sizeof(Rep) >= sizeof(ticks)) {
        if (count > static_cast<Rep>(std::numeric_limits<ticks>::max()))
            return std::nullopt;
    }
    const auto value = static_cast<ticks>(count);
    // Whole periods, and what is left of one: [0, den) of a period.
    ticks periods = value / den;
    ticks rest = value % den;
    if (rest < 0) {
        rest += den;
        --periods;
    }
    if (periods > std::numeric_limits<ticks>::max() / num ||
        periods < std::numeric_limits<ticks>::min() / num)
        return std::nullopt;
    const ticks rest_seconds = rest * num;  // in 1/den seconds: [0, num * den)
    const ticks seconds = periods * num;
    if (seconds > std::numeric_limits<ticks>::max() - rest_seconds / den)
        return std::nullopt;
    const ticks whole = seconds + rest_seconds / den;
    const ticks part = rest_seconds % den;  // [0, den)
    const ticks microseconds = den % microseconds_per_second == 0
                                   ? part / (den / microseconds_per_second)
                                   : part * microseconds_per_second / den;
    if (whole < std::numeric_limits<std::time_t>::min() ||
        whole > std::numeric_limits<std::time_t>::max())
        return std::nullopt;
    struct timeval tv {};
    tv.tv_sec = static_cast<std::time_t>(whole);
    tv.tv_usec = static_cast<decltype(tv.tv_usec)>(microseconds);
    return tv;
}

// tv in ticks of Duration, cut towards the past; empty where they do not
// fit Duration (a nanosecond count holds only the years 1678 to 2262).
template <typename Duration>
constexpr std::optional<Duration> from_timeval(const struct timeval &tv) noexcept
{
    using rep = typename Duration::rep;
    static_assert(std::is_integral_v<rep>, "a time_point of integer ticks");
    // Ticks per microsecond, as a fraction.
    using scale = std::ratio_divide<std::micro, typename Duration::period>;
    constexpr ticks limit = std::numeric_limits<ticks>::max() / microseconds_per_second - 1;
    if (tv.tv_sec > limit || tv.tv_sec < -limit)
        return std::nullopt;
    const ticks microseconds = ticks{tv.tv_sec} * microseconds_per_second + ticks{tv.tv_usec};
    if (microseconds > std::numeric_limits<ticks>::max() / scale::num ||
        microseconds < std::numeric_limits<ticks>::min() / scale::num)
        return std::nullopt;
    const ticks scaled = microseconds * scale::num;
    ticks count = scaled / scale::den;
    if (scaled % scale::den < 0)
        --count;
    if (count < ticks{std::numeric_limits<rep>::min()} ||
        (count > 0 &&
         static_cast<std::uintmax_t>(count) > std::uintmax_t{std::numeric_limits<rep>::max()}))
        return std::nullopt;
    return Duration(static_cast<rep>(count));
}

}  // namespace detail

[[nodiscard]] inline json_ptr timestamp(const struct timeval &tv,
                                        std::size_t precision = 6) noexcept
{
    return json_ptr(json_timeval(&tv, precision));
}
[[nodiscard]] inline json_ptr timestamp(std::time_t t) noexcept
{
    return json_ptr(json_time_t(t));
}
// A number of seconds with a fraction would be taken as a time_t and lose
// the fraction: pass a timeval or a time_point.
template <typename Seconds, std::enable_if_t<std::is_floating_point_v<Seconds>, int> = 0>
json_ptr timestamp(Seconds seconds, std::size_t precision = 0) = delete;

template <typename Duration>
[[nodiscard]] json_ptr
timestamp(const std::chrono::time_point<std::chrono::system_clock, Duration> &time,
          std::size_t precision = 6) noexcept
{
    const std::optional<struct timeval> tv =
        detail::to_timeval<typename Duration::rep, typename Duration::period>(
            time.time_since_epoch().count());
    if (!tv)
        return nullptr;
    return timestamp(*tv, precision);
}

[[nodiscard]] inline std::optional<struct timeval> timestamp_value(const json_t *json) noexcept
{
    struct timeval tv {};
    if (json_timeval_value(json, &tv) == nullptr)
        return std::nullopt;
    return tv;
}
[[nodiscard]] inline std::optional<struct timeval> timestamp_value(const json_ptr &json) noexcept
{
    return timestamp_value(json.get());
}

[[nodiscard]] inline std::optional<std::time_t> timestamp_seconds(const json_t *json) noexcept
{
    const std::optional<struct timeval> tv = timestamp_value(json);
    if (!tv)
        return std::nullopt;
    return tv->tv_sec;
}
[[nodiscard]] inline std::optional<std::time_t> timestamp_seconds(const json_ptr &json) noexcept
{
    return timestamp_seconds(json.get());
}

// Also empty where the time does not fit Duration.
template <typename Duration = std::chrono::system_clock::duration>
[[nodiscard]] std::optional<std::chrono::time_point<std::chrono::system_clock, Duration>>
timestamp_time_point(const json_t *json) noexcept
{
    const std::optional<struct timeval> tv = timestamp_value(json);
    if (!tv)
        return std::nullopt;
    const std::optional<Duration> since_epoch = detail::from_timeval<Duration>(*tv);
    if (!since_epoch)
        return std::nullopt;
    return std::chrono::time_point<std::chrono::system_clock, Duration>(*since_epoch);
}
template <typename Duration = std::chrono::system_clock::duration>
[[nodiscard]] std::optional<std::chrono::time_point<std::chrono::system_clock, Duration>>
timestamp_time_point(const json_ptr &json) noexcept
{
    return timestamp_time_point<Duration>(json.get());
}

/* ---- Records (since 1.3) --------------------------------------------------
 * A compiled field map owned by a unique_ptr that frees it; the rest of the
 * record engine is called as qvjson.h declares it, with map.get(). */

struct record_map_deleter {
    void operator()(qvjson_record_map *map) const noexcept { qvjson_map_free(map); }
};

using record_map = std::unique_ptr<qvjson_record_map, record_map_deleter>;

// The map of sources[0..count); empty where it is refused, with *error
// filled in where error is not null.
[[nodiscard]] inline record_map compile_map(const qvjson_map_source *sources, std::size_t count,
                                            qvjson_map_error *error = nullptr) noexcept
{
    return record_map(qvjson_map_compile(sources, count, error));
}

// The stable name of a finding's category ("bad-line", ...); empty for a
// number that is none.
[[nodiscard]] inline std::string_view category_name(int category) noexcept
{
    const char *const name = qvjson_category_name(category);
    return name == nullptr ? std::string_view() : std::string_view(name);
}

}  // namespace qvjson

#endif /* QVJSON_HPP */
