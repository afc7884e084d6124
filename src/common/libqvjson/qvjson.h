/* SPDX-License-Identifier: MIT */
/*
 * qvjson.h - the suite's coded values and times as jansson JSON strings.
 *
 * Every kind of coded value has converters named after jansson's own
 * pattern: json_<kind>(code) makes a JSON string, json_<kind>_value(json)
 * reads one back, and json_<kind>_parse(json, &code) reads one back and
 * says whether it knew the text.
 *
 * Ownership.  A forward converter returns a new reference that the caller
 * owns and releases with json_decref(); it returns NULL when jansson cannot
 * allocate the value, and in the cases its section names (a time that has
 * no text, a status message that is not UTF-8).  The forward converters are
 * marked to warn where a caller drops the result, which would leak it.  A
 * reverse converter borrows its argument and never changes its reference
 * count; the argument may be NULL or a JSON value of any kind.
 *
 * Codes.  A code is any int.  A code whose kind has no name for it travels
 * as its unknown-value form, the text "UnknownValue " and the code in
 * decimal as printf's %d writes it ("UnknownValue -1"), and reads back as
 * the same code, so every int survives the round trip.
 *
 * Reading a text, json_<kind>_value and json_<kind>_parse try in turn:
 *   1. the kind's reserved names, where it has any;
 *   2. the unknown-value form: "UnknownValue " and a number that takes the
 *      whole rest of the text as strtol reads it in base 10 where long has
 *      64 bits (white space and one sign before the digits, nothing after
 *      them), the same on every machine whatever the width of its long: a
 *      number beyond 64 bits is clamped to INT64_MIN or INT64_MAX, then a
 *      number beyond int keeps its low 32 bits ("UnknownValue 4294967297"
 *      is 1, "UnknownValue 99999999999999999999" is -1), and
 *      "UnknownValue " alone is 0;
 *   3. the names of the kind's table, compared byte for byte;
 *   4. else json_<kind>_value returns the kind's fallback and
 *      json_<kind>_parse fails.
 * A text is read up to its first NUL, as strcmp reads it: "Active"
 * followed by a NUL and more reads as "Active".
 *
 * Readers that report failure (since 1.1, version node QVJSON_1.1).
 * json_<kind>_parse(json, code) returns 0 where json_<kind>_value(json)
 * knows the text (steps 1 to 3), and then stores in *code the code that
 * json_<kind>_value returns; it returns -1, leaving *code untouched, for
 * NULL, a value that is not a string and every other text (the empty text
 * included), where json_<kind>_value returns its fallback.  code may be
 * NULL, to check a text only.  Like json_<kind>_value, it borrows json and
 * allocates nothing:
 *
 *     int state;
 *     if (json_job_state_parse(json_object_get(record, "state"), &state) != 0)
 *         return reject(record);
 *
 * Listing a kind's names (since 1.2, version node QVJSON_1.2).
 * json_<kind>_names(count) returns the kind's names as static, read-only
 * data: one qvjson_name for each code that has a name, reserved codes
 * included, in order of code, then an entry whose text is NULL.  *count,
 * where count is not NULL, is set to the number of entries before that one.
 * The result is never NULL and is not freed; nothing is allocated or
 * scanned.  For each entry, json_<kind>(code) writes text, and
 * json_<kind>_value reads text back as code.  Codes without a name, which
 * travel as their unknown-value form, are not listed:
 *
 *     size_t count;
 *     const qvjson_name *names = json_job_state_names(&count);
 *     for (size_t i = 0; i < count; ++i)
 *         printf("%d\t%s\n", names[i].code, names[i].text);
 *
 * Threads.  The library keeps no state, takes no locks and writes no global
 * memory: every function may be called from any number of threads at once.
 */
#ifndef QVJSON_H
#define QVJSON_H

/* The version of this interface: QVJSON_VERSION_MAJOR, _MINOR and _PATCH,
 * QVJSON_VERSION_HEX (0xMMmmpp) and QVJSON_VERSION_STRING ("MAJOR.MINOR.PATCH"). */
#include "qvjson_version.h"

/* QVJSON_TIME_BITS: the width of time_t that the library was built with. */
#include "qvjson_time.h"

#include <jansson.h>
#include <limits.h>
#include <stddef.h>
#include <sys/time.h>
#include <time.h>

/* The times cross the interface as time_t and struct timeval, so a caller
 * must have the library's time_t: on a 32-bit machine both are built with a
 * 32-bit one, or both with glibc's 64-bit one (-D_FILE_OFFSET_BITS=64
 * -D_TIME_BITS=64, which the library's pkg-config file and CMake package
 * pass on; see qvjson_timestamp(3)).  Another width fails to compile here,
 * by name where the C library tells its width to the preprocessor, else by
 * the array's. */
#if defined(__GLIBC__) && defined(__TIMESIZE)
#  if __TIMESIZE == 64 || (defined(__USE_TIME_BITS64) && __USE_TIME_BITS64)
#    if QVJSON_TIME_BITS != 64
#      error "time_t has 64 bits here, 32 in libqvjson: build without -D_TIME_BITS=64"
#    endif
#  elif QVJSON_TIME_BITS != 32
#    error "time_t has 32 bits here, 64 in libqvjson: build with pkg-config --cflags qvjson"
#  endif
#endif
typedef char qvjson_time_t_must_have_the_width_libqvjson_was_built_with
    [sizeof(time_t) * CHAR_BIT == QVJSON_TIME_BITS ? 1 : -1];

#if defined(_WIN32)
#  if defined(QVJSONLIB_BUILD_DLL)
#    define QVJSON_API __declspec(dllexport)
#  else
#    define QVJSON_API __declspec(dllimport)
#  endif
#elif defined(QVJSONLIB_BUILD_DLL) && defined(__GNUC__)
#  define QVJSON_API __attribute__((visibility("default")))
#else
#  define QVJSON_API
#endif

/* Marks a function whose result must not be dropped: for the forward
 * converters, a new reference that the caller must release; for the
 * readers that report failure, the verdict. */
#if defined(__GNUC__)
#  define QVJSON_WARN_UNUSED __attribute__((warn_unused_result))
#else
#  define QVJSON_WARN_UNUSED
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* One name of a kind, as json_<kind>_names lists them (since 1.2). */
typedef struct qvjson_name {
    const char *text; /* the name, NUL-terminated ASCII; NULL after the last */
    size_t length;    /* strlen(text) */
    int code;         /* the code the name stands for */
    unsigned flags;   /* QVJSON_NAME_RESERVED, or 0 for a name of the table */
} qvjson_name;

/* In qvjson_name.flags: a reserved code's name, outside the kind's table. */
#define QVJSON_NAME_RESERVED 0x1u

/* ------------------------------------------------------------------------
 * The version of the library that is loaded (since 1.1, QVJSON_1.1).
 *
 * qvjson_version_str(): "MAJOR.MINOR.PATCH", the QVJSON_VERSION_STRING of
 * the library that is loaded, which may be newer than the header a caller
 * was built with.  A static text; never NULL.
 * ------------------------------------------------------------------------ */

QVJSON_API const char *qvjson_version_str(void);

/* ------------------------------------------------------------------------
 * Plain enumerations.
 *
 * json_<kind>(code): the code's name, or its unknown-value form where the
 * kind has no name for it.  json_<kind>_value(json): the code of the text;
 * -1 for NULL, a value that is not a string, or a text it does not know.
 * Host and machine types have no name for 0 and write it in its unknown
 * form, which reads back as 0.
 * ------------------------------------------------------------------------ */

/* Policy (class) type; the names are those of qvjson_CTScstra. */
QVJSON_API json_t *json_policy_type(int type) QVJSON_WARN_UNUSED;
QVJSON_API int json_policy_type_value(const json_t *json);
QVJSON_API int json_policy_type_parse(const json_t *json, int *code) QVJSON_WARN_UNUSED;
QVJSON_API const qvjson_name *json_policy_type_names(size_t *count);

QVJSON_API json_t *json_schedule_type(int type) QVJSON_WARN_UNUSED;
QVJSON_API int json_schedule_type_value(const json_t *json);
QVJSON_API int json_schedule_type_parse(const json_t *json, int *code) QVJSON_WARN_UNUSED;
QVJSON_API const qvjson_name *json_schedule_type_names(size_t *count);

QVJSON_API json_t *json_job_type(int type) QVJSON_WARN_UNUSED;
QVJSON_API int json_job_type_value(const json_t *json);
QVJSON_API int json_job_type_parse(const json_t *json, int *code) QVJSON_WARN_UNUSED;
QVJSON_API const qvjson_name *json_job_type_names(size_t *count);

QVJSON_API json_t *json_job_subtype(int subtype) QVJSON_WARN_UNUSED;
QVJSON_API int json_job_subtype_value(const json_t *json);
QVJSON_API int json_job_subtype_parse(const json_t *json, int *code) QVJSON_WARN_UNUSED;
QVJSON_API const qvjson_name *json_job_subtype_names(size_t *count);

QVJSON_API json_t *json_job_datamovement(int datamovement) QVJSON_WARN_UNUSED;
QVJSON_API int json_job_datamovement_value(const json_t *json);
QVJSON_API int json_job_datamovement_parse(const json_t *json, int *code) QVJSON_WARN_UNUSED;
QVJSON_API const qvjson_name *json_job_datamovement_names(size_t *count);

QVJSON_API json_t *json_job_transport(int transport) QVJSON_WARN_UNUSED;
QVJSON_API int json_job_transport_value(const json_t *json);
QVJSON_API int json_job_transport_parse(const json_t *json, int *code) QVJSON_WARN_UNUSED;
QVJSON_API const qvjson_name *json_job_transport_names(size_t *count);

QVJSON_API json_t *json_host_type(int type) QVJSON_WARN_UNUSED;
QVJSON_API int json_host_type_value(const json_t *json);
QVJSON_API int json_host_type_parse(const json_t *json, int *code) QVJSON_WARN_UNUSED;
QVJSON_API const qvjson_name *json_host_type_names(size_t *count);

QVJSON_API json_t *json_machine_type(int type) QVJSON_WARN_UNUSED;
QVJSON_API int json_machine_type_value(const json_t *json);
QVJSON_API int json_machine_type_parse(const json_t *json, int *code) QVJSON_WARN_UNUSED;
QVJSON_API const qvjson_name *json_machine_type_names(size_t *count);

/* ------------------------------------------------------------------------
 * Enumerations with reserved codes.
 *
 * As above, but a few codes outside the name table carry fixed names of
 * their own, which are tested first in both directions:
 *   job state       -4 "Deleted", -3 "New", -2 "JobID", -1 "Undefined"
 *   job operation   -2 "ENDED", -1 "UNDEFINED"
 *   retry reason    -1 "Clear", 0 "Unknown"
 * The reverse converters of job states and operations return -1 for
 * anything they do not recognise (the code of "Undefined" and "UNDEFINED");
 * that of retry reasons returns 0 (the code of "Unknown"), also for the
 * empty text.
 * ------------------------------------------------------------------------ */

QVJSON_API json_t *json_job_state(int state) QVJSON_WARN_UNUSED;
QVJSON_API int json_job_state_value(const json_t *json);
QVJSON_API int json_job_state_parse(const json_t *json, int *code) QVJSON_WARN_UNUSED;
QVJSON_API const qvjson_name *json_job_state_names(size_t *count);

QVJSON_API json_t *json_job_operation(int operation) QVJSON_WARN_UNUSED;
QVJSON_API int json_job_operation_value(const json_t *json);
QVJSON_API int json_job_operation_parse(const json_t *json, int *code) QVJSON_WARN_UNUSED;
QVJSON_API const qvjson_name *json_job_operation_names(size_t *count);

/* Why a job's request for media, drives or disk is being retried. */
QVJSON_API json_t *json_retry_reason(int reason) QVJSON_WARN_UNUSED;
QVJSON_API int json_retry_reason_value(const json_t *json);
QVJSON_API int json_retry_reason_parse(const json_t *json, int *code) QVJSON_WARN_UNUSED;
QVJSON_API const qvjson_name *json_retry_reason_names(size_t *count);

/* ------------------------------------------------------------------------
 * Status codes, one way only.
 *
 * json_ec_status(status): the suite's message text for the status code, or
 * the unknown-value form of a code without a message.  A message longer
 * than 1023 bytes is cut at the last whole UTF-8 character within them.
 * NULL when jansson cannot allocate the value or refuses the text (a
 * message that is not valid UTF-8).
 * ------------------------------------------------------------------------ */

QVJSON_API json_t *json_ec_status(int status) QVJSON_WARN_UNUSED;

/* ------------------------------------------------------------------------
 * Times.
 *
 * The timestamp text is UTC: year (at least four digits), month, day, the
 * time to the second, an optional fraction of a second and " UTC", as in
 * "2013-06-01 12:00:00 UTC" or "2013-06-01 12:00:00.250 UTC".  A negative
 * year is written as "%04d" writes it, with three digits after the sign
 * ("-001").
 *
 * json_timeval(tv, precision): the text of *tv with `precision` fraction
 * digits (0: none; above 6 means 6), cut from the microseconds, never
 * rounded.  NULL when tv is NULL, tv_usec is outside 0-999999, the year of
 * tv_sec is outside -2147481748 to 2147483647 (tm_year, the year less 1900,
 * must fit in an int, and so must the year as printed), or jansson fails.
 * json_time_t(t) is json_timeval of {t, 0} at precision 0.
 *
 * json_timeval_value(json, tv): reads the text into *tv and returns tv; a
 * fraction of any length is cut to microseconds.  NULL for a NULL tv, and,
 * with *tv set to {0, 0}, for NULL, a value that is not a string or a text
 * that is not a timestamp.  The year is read from at most four characters,
 * its sign included, so only the years -999 to 9999 read back.  After the
 * point every character is a digit position, a blank or a sign included,
 * as sscanf counts what ".%ld%n" takes: ". 5" and ".+5" are 0.05 s; of the
 * negative fractions only -0 reads.
 * json_time_t_value(json): the seconds of the text; -1 when reading fails,
 * which is also the value of "1969-12-31 23:59:59 UTC".
 *
 * Where time_t has 32 bits (QVJSON_TIME_BITS 32: i386, and armhf unless
 * built for 64), both readers take only the times it holds, 1901-12-13
 * 20:45:52 to 2038-01-19 03:14:07 UTC, and fail on the text of any other
 * time as on a text that does not read (NULL with {0, 0}, and -1): a time
 * is never wrapped.  The writers write every time_t.
 * ------------------------------------------------------------------------ */

QVJSON_API json_t *json_timeval(const struct timeval *tv, size_t precision) QVJSON_WARN_UNUSED;
QVJSON_API struct timeval *json_timeval_value(const json_t *json, struct timeval *tv);

QVJSON_API json_t *json_time_t(time_t t) QVJSON_WARN_UNUSED;
QVJSON_API time_t json_time_t_value(const json_t *json);

/* ------------------------------------------------------------------------
 * Exported name arrays, read-only.  Index within the element counts below.
 * ------------------------------------------------------------------------ */

/* Class types indexed by code: 44 names, then a NULL element at index 44. */
#define QVJSON_CTSCSTRA_COUNT 45
QVJSON_API extern const char *const qvjson_CTScstra[QVJSON_CTSCSTRA_COUNT];

/* The active class types: a plain list, not indexed by code; look a name's
 * code up with json_policy_type_value(). No NULL element. */
#define QVJSON_CTSCSTRACTIVE_COUNT 28
QVJSON_API extern const char *const qvjson_CTScstractive[QVJSON_CTSCSTRACTIVE_COUNT];

/* The kinds of a database backup selection, from 0: "LEGACY",
 * "WHOLE_DATABASE", "TABLESPACE", "DATAFILE", "FRA". */
#define QVJSON_SLTCSTR_COUNT 5
QVJSON_API extern const char *const SLTcstr[QVJSON_SLTCSTR_COUNT];

/* The kinds of entry in a client list, from 0: "HOST", "INSTANCE",
 * "INSTANCE_GROUP". */
#define QVJSON_CLTCSTR_COUNT 3
QVJSON_API extern const char *const CLTcstr[QVJSON_CLTCSTR_COUNT];

#ifdef __cplusplus
}
#endif

#endif /* QVJSON_H */
