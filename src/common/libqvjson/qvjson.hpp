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
 * timestamp writers, the time has no text).  Readers borrow a const json_t *
 * (pass handle.get()), which may be NULL or a JSON value of any kind.
 *
 * Codes.  The code readers return the C converters' int unchanged, fallback
 * included (-1, or 0 for retry reasons).  The timestamp readers return
 * std::optional, empty where the text does not read, so that a failure is
 * told apart from the time 1969-12-31 23:59:59 UTC (-1).
 *
 *   qvjson::json_ptr state = qvjson::job_state(1);      // "Active"
 *   int code = qvjson::job_state_value(state.get());    // 1
 */
#ifndef QVJSON_HPP
#define QVJSON_HPP

#if __cplusplus < 201703L
#  error "qvjson.hpp needs C++17; from older C++ include qvjson.h"
#endif

#include "qvjson.h"
#include "qvjson_kinds.h"

#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <string_view>

namespace qvjson {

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

/* ---- Coded values --------------------------------------------------------
 * For every kind of qvjson_kinds.h: <stem>(code), the json_ptr of
 * json_<stem>(code), and <stem>_value(json), json_<stem>_value(json). */

#define QVJSON_HPP_CONVERTERS(stem, table, reserved, fallback)                                     \
  [[nodiscard]] inline json_ptr stem(int code) noexcept                                            \
  {                                                                                                \
    return json_ptr(json_##stem(code));                                                            \
  }                                                                                                \
  [[nodiscard]] inline int stem##_value(const json_t *json) noexcept                               \
  {                                                                                                \
    return json_##stem##_value(json);                                                              \
  }
QVJSON_KINDS(QVJSON_HPP_CONVERTERS)
#undef QVJSON_HPP_CONVERTERS

// A kind of coded value with its two converters, for code that does the
// same for every kind.
struct kind {
    std::string_view name;  // the stem: "job_state"
    json_ptr (*encode)(int) noexcept;
    int (*decode)(const json_t *) noexcept;
    int fallback;  // what decode returns for a text it does not know
};

// Every kind, in the registry's order.
#define QVJSON_HPP_KIND(stem, table, reserved, fallback) kind{#stem, stem, stem##_value, fallback},
inline constexpr kind kinds[] = {QVJSON_KINDS(QVJSON_HPP_KIND)};
#undef QVJSON_HPP_KIND

/* ---- Status codes --------------------------------------------------------- */

[[nodiscard]] inline json_ptr ec_status(int status) noexcept
{
    return json_ptr(json_ec_status(status));
}

/* ---- Times -----------------------------------------------------------------
 * timestamp(tv, precision) is json_timeval, timestamp(t) is json_time_t;
 * timestamp_value(json) is json_timeval_value and timestamp_seconds(json) the
 * seconds of it, both empty where the text does not read. */

[[nodiscard]] inline json_ptr timestamp(const struct timeval &tv,
                                        std::size_t precision = 0) noexcept
{
    return json_ptr(json_timeval(&tv, precision));
}
[[nodiscard]] inline json_ptr timestamp(std::time_t t) noexcept
{
    return json_ptr(json_time_t(t));
}

[[nodiscard]] inline std::optional<struct timeval> timestamp_value(const json_t *json) noexcept
{
    struct timeval tv {};
    if (json_timeval_value(json, &tv) == nullptr)
        return std::nullopt;
    return tv;
}
[[nodiscard]] inline std::optional<std::time_t> timestamp_seconds(const json_t *json) noexcept
{
    const std::optional<struct timeval> tv = timestamp_value(json);
    if (!tv)
        return std::nullopt;
    return tv->tv_sec;
}

}  // namespace qvjson

#endif /* QVJSON_HPP */
