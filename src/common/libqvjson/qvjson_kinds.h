/* SPDX-License-Identifier: MIT */
/*
 * qvjson_kinds.h - the registry of the kinds of coded value.
 *
 * QVJSON_KIND_LIST(X) expands X(stem, fallback) once for each kind, in the
 * order in which the tool, the tests and the documentation list them:
 *
 *   stem      the converters' stem: json_<stem>(int),
 *             json_<stem>_value(const json_t *),
 *             json_<stem>_parse(const json_t *, int *) and
 *             json_<stem>_names(size_t *) of qvjson.h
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
 * The kinds are listed in the order in which qvjson.h declares their
 * converters, family by family.  Adding a kind takes a row here and steps
 * in qvjson.cpp, qvjson.h, qvjson.map, tests/data, the README and the
 * manual pages, told once in HACKING.md ("Adding a kind"); each step left
 * out fails the build or a test whose message names the file.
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
