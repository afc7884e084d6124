/* SPDX-License-Identifier: MIT */
/*
 * qvjson_kinds.h - the registry of the kinds of coded value.
 *
 * QVJSON_KIND_LIST(X) expands X(stem, fallback) once for each kind, in the
 * order in which the tool, the tests and the documentation list them:
 *
 *   stem      the converters' stem: json_<stem>(int),
 *             json_<stem>_value(const json_t *) and
 *             json_<stem>_parse(const json_t *, int *) of qvjson.h
 *   fallback  what json_<stem>_value returns for a text it does not know
 *
 * The library defines its converters from this list, qvjson.hpp its C++
 * wrappers and qvjson::kinds, the tool its kinds, the tests and benchmarks
 * their loops; a caller may use it the same way to do something for every
 * kind.
 *
 * QVJSON_KINDS(X) is the form of release 1.0, kept so that its callers
 * still compile: X(stem, table, reserved, fallback), where table and
 * reserved are the tokens <stem>_table and <stem>_reserved, which name
 * nothing outside the library.  New code uses QVJSON_KIND_LIST.
 *
 * Adding a kind, media_type say, in this order; each step left out fails
 * the build or one test, whose message names the file:
 *   1. here, one line X(media_type, -1) in QVJSON_KIND_ROWS;
 *   2. qvjson.cpp: its name table, one name a line, with its slot count
 *      static_assert-ed, its reserved codes if it has any, and its line
 *      QVJSON_NAMES(media_type, table, reserved) in the library's list of
 *      name tables;
 *   3. qvjson.h: the declarations of json_media_type, json_media_type_value
 *      and json_media_type_parse in the section of its family, and there
 *      its reserved codes in the section's list;
 *   4. qvjson.map: the three names in the node of the release that adds
 *      them (QVJSON_1.2 { global: ...; } QVJSON_1.1; for 1.2), and the
 *      project version in CMakeLists.txt raised to that release, with its
 *      entries in NEWS.md and debian/changelog;
 *   5. tests/data/media_type.tsv: "code TAB name" for each named code, as
 *      `qvjson names media_type` prints them;
 *   6. README.md: its row in the table of kinds, and the sessions of the
 *      tool that list every kind;
 *   7. man/libqvjson.3.in: its converters in the list of its family;
 *   8. scripts/abi --update, and the refreshed abi/libqvjson.abi and
 *      debian/libqvjson1.symbols committed with the change.
 */
#ifndef QVJSON_KINDS_H
#define QVJSON_KINDS_H

/* clang-format off */
#define QVJSON_KIND_ROWS(ROW, X)     \
    ROW(X, policy_type,      -1)     \
    ROW(X, schedule_type,    -1)     \
    ROW(X, job_type,         -1)     \
    ROW(X, job_subtype,      -1)     \
    ROW(X, job_datamovement, -1)     \
    ROW(X, job_transport,    -1)     \
    ROW(X, host_type,        -1)     \
    ROW(X, machine_type,     -1)     \
    ROW(X, job_state,        -1)     \
    ROW(X, job_operation,    -1)     \
    ROW(X, retry_reason,      0)
/* clang-format on */

/* The rows as each macro hands them on; not for callers. */
#define QVJSON_KIND_ROW_2(X, stem, fallback) X(stem, fallback)
#define QVJSON_KIND_ROW_4(X, stem, fallback) X(stem, stem##_table, stem##_reserved, fallback)

#define QVJSON_KIND_LIST(X) QVJSON_KIND_ROWS(QVJSON_KIND_ROW_2, X)
#define QVJSON_KINDS(X) QVJSON_KIND_ROWS(QVJSON_KIND_ROW_4, X)

#endif /* QVJSON_KINDS_H */
