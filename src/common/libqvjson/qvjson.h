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
 *      whole rest of the text as strtol reads it in base 10 (white space
 *      and one sign before the digits, nothing after them); a number beyond
 *      int keeps its low 32 bits (beyond long, after strtol's clamping),
 *      and "UnknownValue " alone is 0;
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
 * Memory.  The library allocates nothing of its own but a compiled field map
 * of the record engine (since 1.3), which qvjson_map_free releases; every
 * other value it hands out is jansson's.
 *
 * Threads.  The library keeps no state, takes no locks and writes no global
 * memory: every function may be called from any number of threads at once,
 * and a compiled field map, never written once made, by all of them.
 */
#ifndef QVJSON_H
#define QVJSON_H

/* The version of this interface: QVJSON_VERSION_MAJOR, _MINOR and _PATCH,
 * QVJSON_VERSION_HEX (0xMMmmpp) and QVJSON_VERSION_STRING ("MAJOR.MINOR.PATCH"). */
#include "qvjson_version.h"

#include <jansson.h>
#include <stddef.h>
#include <sys/time.h>
#include <time.h>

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

/* ------------------------------------------------------------------------
 * Records (since 1.3, version node QVJSON_1.3).
 *
 * A record is one line of JSON Lines: a JSON object.  A field map names
 * members of a record and the kind of value each holds; the engine
 * converts those members (encode: codes and seconds to texts; decode:
 * texts to codes and seconds) or checks them (validate), and keeps every
 * other byte of the line as it came in: member order, blanks, escapes,
 * the spelling of every number.
 *
 * The field map.  qvjson_map_compile() builds an immutable map from a list
 * of sources, in order: a map's JSON text (QVJSON_SOURCE_MAP), a field as
 * the tool's --field takes it (QVJSON_SOURCE_FIELD) or a PATH and a KIND
 * apart (QVJSON_SOURCE_PAIR).  Its entries are numbered from 0 in that
 * order.
 *   PATH  a member name, taken as it stands, or, starting with '/', a JSON
 *         Pointer (RFC 6901) in which '*' where the value is an array
 *         stands for every element; where it is an object, '*' is the
 *         member named "*".  A name without '/' in front that holds a '/'
 *         is taken as a name, with a warning (qvjson_map_entry).
 *   KIND  a kind's stem (qvjson_kinds.h), "time" or "status", optionally
 *         followed by marks: '!' the member is required (absent or null is
 *         a finding), '?' the entry is optional (a caller need not report
 *         that it matched nothing).
 *   Map text: one JSON object of PATH -> KIND, where KIND is a string
 *         ("job_state", "job_state!") or an object
 *         {"kind": "job_state", "require": true, "optional": true}.
 *   Field:  "PATH=KIND", split at the last '='.
 * A map text is read as a record is (a byte-order mark at its start
 * skipped), and a PATH it gives twice is given twice.  A map is refused,
 * with a code and a message a caller can print (texts quoted, a fault of
 * a map text with its line and column), for a PATH that is empty or
 * malformed, one given twice, two PATHs that may reach the same member, a
 * KIND that is not one, a map text that is not an object of such values.
 * Compiling is near-linear in the map's size (a PATH with "*" is checked
 * against the indices beside it), and the map's memory a small multiple
 * of its text's.
 *
 * Memory.  The compiled map is the one object that the library allocates
 * (with malloc, in one block); qvjson_map_free releases it.  Nothing else
 * of the engine allocates: a call holds nothing but the value of one named
 * member, on the stack (about 24 KiB of it, 90 KiB while a named value
 * longer than 1 KiB is held, and some 400 bytes for each level that the
 * deepest PATH goes down, at most 512), and writes its output into the
 * caller's buffer.
 *
 * Threads.  A compiled map is never written after qvjson_map_compile
 * returns: any number of threads may use one map at once.
 *
 * One record.  qvjson_record() converts or validates one line (without its
 * line feed) into out, a buffer of the caller's that grows through the
 * caller's callback, and delivers each finding to on_finding, in the
 * record's order.  A blank line (only blanks, tabs, CR, FF, VT) is written
 * as it is and is no record.  A line that is not one JSON object as
 * jansson would read it (a raw NUL or another byte JSON does not allow
 * anywhere, a control character in a string, invalid UTF-8, a lone
 * surrogate, more than 2048 levels of nesting) is a bad line: the engine
 * drops what it wrote of it and writes it as it was, with one finding of
 * QVJSON_FINDING_BAD_LINE.  Integers of any size and reals beyond a double
 * are JSON, and kept as they stand.  A member name given twice on a named
 * path (an object the map steps into) is a QVJSON_FINDING_DUPLICATE, and
 * the record is written as it was.  A named value longer than
 * options->value_max bytes (65536 where 0) is a QVJSON_FINDING_TOO_LONG
 * and is left as it stands.  A caller whose line is too long to hold
 * passes it through itself and reports it with qvjson_record_too_long().
 * The whole line is checked before its first finding is delivered, so
 * that a bad line delivers its own finding only.
 *
 * Each converted member is written as json_<kind>, json_ec_status and the
 * timestamp writers write it; a decoded time is a JSON integer for whole
 * seconds, else the shortest real that reads back as the same double
 * (the real nearest to the seconds and their six fraction digits).  An
 * absent or null member is left as it is, and is a finding only where it
 * is required (QVJSON_RECORD_REQUIRE, or '!'): an absent one is named by
 * its own pointer, cut before the first "*" of elements below a member
 * that is absent ("/jobs: absent" for the tokens jobs, "*" and state).
 * QVJSON_RECORD_RESPELL writes a record as 1.2 did, jansson's compact
 * text, where jansson reads it.
 *
 * Return: QVJSON_RECORD_OK (every member converted or valid, a blank line
 * included), QVJSON_RECORD_FINDINGS (a finding that is not a warning),
 * QVJSON_RECORD_BAD (a bad line or a duplicate: written as it was), or a
 * negative error: QVJSON_RECORD_EINVAL (a NULL map, options or line, a
 * mode that is not one, a NULL out where converting) or
 * QVJSON_RECORD_ENOMEM (out->grow failed; out->size is back where it was).
 *
 *     qvjson_map_source field = {QVJSON_SOURCE_FIELD, "/job/state=job_state", 20};
 *     qvjson_map_error error;
 *     qvjson_record_map *map = qvjson_map_compile(&field, 1, &error);
 *     if (map == NULL)
 *         return fprintf(stderr, "%s\n", error.message), 2;
 *     qvjson_record_options options = {QVJSON_RECORD_ENCODE};
 *     int verdict = qvjson_record(map, &options, line, length, &out, report, NULL, NULL, NULL);
 *     qvjson_map_free(map);
 * ------------------------------------------------------------------------ */

/* A compiled field map: opaque, immutable once made. */
typedef struct qvjson_record_map qvjson_record_map;

/* What a qvjson_map_source holds. */
#define QVJSON_SOURCE_MAP 1   /* text: a map's JSON text */
#define QVJSON_SOURCE_FIELD 2 /* text: "PATH=KIND" */
#define QVJSON_SOURCE_PAIR 3  /* text: PATH; kind: KIND; flags: QVJSON_FIELD_* */

/* Marks of a map entry, in qvjson_map_source.flags and qvjson_map_entry_info. */
#define QVJSON_FIELD_REQUIRE 0x1u  /* absent or null is a finding */
#define QVJSON_FIELD_OPTIONAL 0x2u /* matching nothing need not be reported */

typedef struct qvjson_map_source {
    int type;         /* QVJSON_SOURCE_* */
    const char *text; /* not NUL-terminated */
    size_t length;
    const char *kind; /* QVJSON_SOURCE_PAIR only */
    size_t kind_length;
    unsigned flags; /* QVJSON_SOURCE_PAIR only */
} qvjson_map_source;

/* Why qvjson_map_compile refused a map. */
#define QVJSON_MAP_OK 0
#define QVJSON_MAP_EINVAL 1    /* a NULL sources with a count, a type that is not one */
#define QVJSON_MAP_ENOMEM 2    /* memory exhausted */
#define QVJSON_MAP_BAD_TEXT 3  /* a map text that is not JSON, or not one object of PATH: KIND */
#define QVJSON_MAP_BAD_FIELD 4 /* a field that is not PATH=KIND */
#define QVJSON_MAP_BAD_PATH 5  /* a PATH empty, holding a NUL, or with a ~ not ~0 or ~1 */
#define QVJSON_MAP_BAD_KIND 6  /* a KIND that is not one */
#define QVJSON_MAP_TWICE 7     /* a PATH given twice */
#define QVJSON_MAP_MAY_MEET 8  /* two PATHs that may reach the same member */

typedef struct qvjson_map_error {
    int code;          /* QVJSON_MAP_* */
    size_t source;     /* the index of the source at fault */
    size_t other;      /* for TWICE and MAY_MEET: the source of the earlier PATH */
    char message[512]; /* NUL-terminated, without the source's name; texts quoted */
} qvjson_map_error;

/* The map of sources[0..count); NULL, with *error filled in where error is
 * not NULL, where it is refused. */
QVJSON_API qvjson_record_map *qvjson_map_compile(const qvjson_map_source *sources, size_t count,
                                                 qvjson_map_error *error) QVJSON_WARN_UNUSED;
QVJSON_API void qvjson_map_free(qvjson_record_map *map);

/* The number of entries of the map (0 for NULL). */
QVJSON_API size_t qvjson_map_size(const qvjson_record_map *map);

typedef struct qvjson_map_entry_info {
    const char *path; /* the PATH as given, NUL-terminated (it holds no NUL) */
    size_t path_length;
    const char *kind;    /* the KIND's name without marks, NUL-terminated */
    unsigned flags;      /* QVJSON_FIELD_* */
    size_t source;       /* the index of its source */
    const char *warning; /* NULL, or a warning about the PATH to show the user */
    size_t token_count;  /* the PATH's reference tokens (1 for a member name) */
} qvjson_map_entry_info;

/* Fills *info for entry i; -1 where map or info is NULL or i is past the end. */
QVJSON_API int qvjson_map_entry(const qvjson_record_map *map, size_t i,
                                qvjson_map_entry_info *info);

/* The reference token `token` (from 0) of entry i's PATH, unescaped ("~1"
 * as "/"), in *text and *length (not NUL-terminated; the map owns it);
 * -1 where map, text or length is NULL or i or token is past the end. */
QVJSON_API int qvjson_map_token(const qvjson_record_map *map, size_t i, size_t token,
                                const char **text, size_t *length);

/* What qvjson_record does. */
#define QVJSON_RECORD_ENCODE 1
#define QVJSON_RECORD_DECODE 2
#define QVJSON_RECORD_VALIDATE 3

/* qvjson_record_options.flags */
#define QVJSON_RECORD_REQUIRE 0x1u   /* every entry required */
#define QVJSON_RECORD_STRICT 0x2u    /* a warning refuses the member */
#define QVJSON_RECORD_PRECISION 0x4u /* encode times with .precision digits */
#define QVJSON_RECORD_RESPELL 0x8u   /* write the record as 1.2 did: jansson's compact text */

typedef struct qvjson_record_options {
    int mode;         /* QVJSON_RECORD_ENCODE, _DECODE or _VALIDATE */
    unsigned flags;   /* QVJSON_RECORD_* */
    size_t precision; /* with QVJSON_RECORD_PRECISION: 0 to 6 (above 6 means 6) */
    size_t value_max; /* the longest named value in bytes; 0 or above it: 65536 */
} qvjson_record_options;

/* The caller's growing buffer.  The engine appends at data + size and
 * calls grow(buffer, needed) where fewer than needed bytes are free;
 * grow makes capacity - size >= needed, keeping data[0..size) (it may
 * move data), and returns 0, or -1 where it cannot. */
typedef struct qvjson_buffer {
    char *data;
    size_t size;
    size_t capacity;
    int (*grow)(struct qvjson_buffer *buffer, size_t needed);
    void *context; /* the caller's */
} qvjson_buffer;

/* The categories of findings: stable numbers and names (qvjson_category_name). */
typedef enum qvjson_category {
    QVJSON_FINDING_BAD_LINE = 1,  /* "bad-line": not one JSON object */
    QVJSON_FINDING_TOO_LONG,      /* "too-long": a line or a named value beyond its limit */
    QVJSON_FINDING_DUPLICATE,     /* "duplicate": a member name twice on a named path */
    QVJSON_FINDING_ABSENT,        /* "absent": a required member is not there */
    QVJSON_FINDING_NULL,          /* "null": a required member is null */
    QVJSON_FINDING_NOT_A_CODE,    /* "not-a-code": encode: not an integer */
    QVJSON_FINDING_NOT_A_STRING,  /* "not-a-string": decode, validate: not a string */
    QVJSON_FINDING_NOT_A_NAME,    /* "not-a-name": a text the kind does not know */
    QVJSON_FINDING_NOT_A_TIME,    /* "not-a-time": not seconds, or not a timestamp text */
    QVJSON_FINDING_NOT_A_STATUS,  /* "not-a-status": neither a message nor an unknown form */
    QVJSON_FINDING_NOT_CANONICAL, /* "not-canonical": not as the writers write it */
    QVJSON_FINDING_OUT_OF_RANGE,  /* "out-of-range": beyond int, time_t, the calendar, 2^33 s */
    QVJSON_FINDING_NO_TEXT,       /* "no-text": a status message that is not UTF-8 */
    QVJSON_FINDING_UNMATCHED,     /* "unmatched": an entry that matched nothing (callers' own) */
    /* Warnings: the member converts; with QVJSON_RECORD_STRICT it does not. */
    QVJSON_FINDING_LOW_BITS,        /* "low-bits": an unknown-value form beyond int */
    QVJSON_FINDING_CARRIED_OVER,    /* "carried-over": calendar fields out of range */
    QVJSON_FINDING_YEAR_UNREADABLE, /* "year-unreadable": a year the reader does not take back */
    QVJSON_FINDING_INEXACT_REAL     /* "inexact-real": not a whole number of microseconds */
} qvjson_category;

/* "bad-line" and so on; NULL for a number that is no category. */
QVJSON_API const char *qvjson_category_name(int category);

/* One finding, valid during the callback.  Texts are not NUL-terminated. */
typedef struct qvjson_finding {
    int category;        /* qvjson_category */
    int warning;         /* 1: a warning (the member converted), else 0 */
    size_t entry;        /* the map entry; (size_t)-1 for a bad or long line */
    const char *pointer; /* the member's own JSON Pointer (never with '*'); NULL for a line */
    size_t pointer_length;
    const char *value; /* the member's JSON text as in the line; NULL for absent */
    size_t value_length;
    const char *written; /* the JSON text the writers would write instead, or NULL */
    size_t written_length;
    const char *message; /* for people: what is wrong, the member's pointer not included */
    size_t message_length;
    size_t offset; /* where in the line the value (or the fault) starts */
} qvjson_finding;

typedef void (*qvjson_finding_fn)(void *context, const qvjson_finding *finding);

/* Counts, added to by each call (the caller zeroes them once). */
typedef struct qvjson_record_stats {
    size_t lines;     /* lines seen, blank ones included */
    size_t records;   /* lines that were records */
    size_t bad_lines; /* bad lines and too long ones; their findings are not in findings */
    size_t members;   /* members converted or checked (neither absent nor null) */
    size_t findings;  /* findings that are not warnings: of members, and duplicates */
    size_t warnings;  /* warnings */
    size_t failed;    /* records with a finding that is not a warning */
} qvjson_record_stats;

#define QVJSON_RECORD_OK 0
#define QVJSON_RECORD_FINDINGS 1
#define QVJSON_RECORD_BAD 2
#define QVJSON_RECORD_EINVAL (-1)
#define QVJSON_RECORD_ENOMEM (-2)

/* matched, where not NULL, holds qvjson_map_size(map) bytes: the byte of
 * each entry that reached a member (null included) of a record is set to
 * 1, the others are left as they are (a bad line sets none, where it
 * reached at most 64 entries).  on_finding and stats may be NULL; out
 * may be NULL where validating. */
QVJSON_API int qvjson_record(const qvjson_record_map *map, const qvjson_record_options *options,
                             const char *line, size_t length, qvjson_buffer *out,
                             qvjson_finding_fn on_finding, void *context, unsigned char *matched,
                             qvjson_record_stats *stats) QVJSON_WARN_UNUSED;

/* One value, as its JSON text, under the kind of map entry `entry`: the
 * same rules, findings and messages as a member of a record, pointer
 * naming it in findings.  Writes the converted value's JSON text into out
 * (nothing where validating, or where it does not convert).  An absent
 * value is text NULL; "null" is null.  Returns as qvjson_record, with
 * QVJSON_RECORD_BAD for a text that is not one JSON value. */
QVJSON_API int qvjson_record_value(const qvjson_record_map *map, size_t entry,
                                   const qvjson_record_options *options, const char *pointer,
                                   size_t pointer_length, const char *text, size_t length,
                                   qvjson_buffer *out, qvjson_finding_fn on_finding, void *context,
                                   qvjson_record_stats *stats) QVJSON_WARN_UNUSED;

/* A line of `length` bytes too long to be held, of which `start` holds the
 * first `held`: reports its QVJSON_FINDING_TOO_LONG (line_max, the limit,
 * named in the message) and counts it; the caller writes it through as it
 * was.  Returns QVJSON_RECORD_BAD, or QVJSON_RECORD_EINVAL. */
QVJSON_API int qvjson_record_too_long(const char *start, size_t held, size_t length,
                                      size_t line_max, qvjson_finding_fn on_finding, void *context,
                                      qvjson_record_stats *stats);

#ifdef __cplusplus
}
#endif

#endif /* QVJSON_H */
