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

/* ---- Plain enumerations -------------------------------------------------- */

[[nodiscard]] inline json_ptr policy_type(int type) noexcept
{
    return json_ptr(json_policy_type(type));
}
[[nodiscard]] inline int policy_type_value(const json_t *json) noexcept
{
    return json_policy_type_value(json);
}

[[nodiscard]] inline json_ptr schedule_type(int type) noexcept
{
    return json_ptr(json_schedule_type(type));
}
[[nodiscard]] inline int schedule_type_value(const json_t *json) noexcept
{
    return json_schedule_type_value(json);
}

[[nodiscard]] inline json_ptr job_type(int type) noexcept
{
    return json_ptr(json_job_type(type));
}
[[nodiscard]] inline int job_type_value(const json_t *json) noexcept
{
    return json_job_type_value(json);
}

[[nodiscard]] inline json_ptr job_subtype(int subtype) noexcept
{
    return json_ptr(json_job_subtype(subtype));
}
[[nodiscard]] inline int job_subtype_value(const json_t *json) noexcept
{
    return json_job_subtype_value(json);
}

[[nodiscard]] inline json_ptr job_datamovement(int datamovement) noexcept
{
    return json_ptr(json_job_datamovement(datamovement));
}
[[nodiscard]] inline int job_datamovement_value(const json_t *json) noexcept
{
    return json_job_datamovement_value(json);
}

[[nodiscard]] inline json_ptr job_transport(int transport) noexcept
{
    return json_ptr(json_job_transport(transport));
}
[[nodiscard]] inline int job_transport_value(const json_t *json) noexcept
{
    return json_job_transport_value(json);
}

[[nodiscard]] inline json_ptr host_type(int type) noexcept
{
    return json_ptr(json_host_type(type));
}
[[nodiscard]] inline int host_type_value(const json_t *json) noexcept
{
    return json_host_type_value(json);
}

[[nodiscard]] inline json_ptr machine_type(int type) noexcept
{
    return json_ptr(json_machine_type(type));
}
[[nodiscard]] inline int machine_type_value(const json_t *json) noexcept
{
    return json_machine_type_value(json);
}

/* ---- Enumerations with reserved codes ------------------------------------ */

[[nodiscard]] inline json_ptr job_state(int state) noexcept
{
    return json_ptr(json_job_state(state));
}
[[nodiscard]] inline int job_state_value(const json_t *json) noexcept
{
    return json_job_state_value(json);
}

[[nodiscard]] inline json_ptr job_operation(int operation) noexcept
{
    return json_ptr(json_job_operation(operation));
}
[[nodiscard]] inline int job_operation_value(const json_t *json) noexcept
{
    return json_job_operation_value(json);
}

[[nodiscard]] inline json_ptr retry_reason(int reason) noexcept
{
    return json_ptr(json_retry_reason(reason));
}
[[nodiscard]] inline int retry_reason_value(const json_t *json) noexcept
{
    return json_retry_reason_value(json);
}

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
