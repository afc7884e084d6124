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
 * QVJSON_KIND_NODES(X) expands X(stem, fallback, node) for each kind, node
 * the version of the node that brought the kind (1.0 for QVJSON_1.0), and
 * QVJSON_KIND_FAMILIES(X) X(family, suffix, node) for each function every
 * kind has: json_<stem><suffix>, of the family that came with that node
 * (both since 1.3).  Each function of a kind is exported in the later of
 * the two nodes; the tests hold qvjson.map and the manual pages to them.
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
#define QVJSON_KIND_ROWS(ROW, X)          \
    ROW(X, policy_type,      -1, 1.0)     \
    ROW(X, schedule_type,    -1, 1.0)     \
    ROW(X, job_type,         -1, 1.0)     \
    ROW(X, job_subtype,      -1, 1.0)     \
    ROW(X, job_datamovement, -1, 1.0)     \
    ROW(X, job_transport,    -1, 1.0)     \
    ROW(X, host_type,        -1, 1.0)     \
    ROW(X, machine_type,     -1, 1.0)     \
    ROW(X, job_state,        -1, 1.0)     \
    ROW(X, job_operation,    -1, 1.0)     \
    ROW(X, retry_reason,      0, 1.0)

/* The families of every kind's functions: the family, its functions'
 * names as json_<stem> and a suffix, and the version node that brought the
 * family.  A function of a kind is in the later of its kind's node and its
 * family's: a kind added in 1.3 has all four in QVJSON_1.3. */
#define QVJSON_KIND_FAMILY_ROWS(ROW, X)   \
    ROW(X, codes,  ,        1.0)          \
    ROW(X, codes,  _value,  1.0)          \
    ROW(X, parse,  _parse,  1.1)          \
    ROW(X, names,  _names,  1.2)

/* The reserved codes of each kind that has any, outside its name table,
 * with their fixed names: QVJSON_KIND_RESERVED_<stem>(X) expands
 * X(code, "name") for each, in order of code (since 1.3).  The library's
 * converters and the manual pages take them from here. */
#define QVJSON_KIND_RESERVED_job_state(X) \
    X(-4, "Deleted")                      \
    X(-3, "New")                          \
    X(-2, "JobID")                        \
    X(-1, "Undefined")
#define QVJSON_KIND_RESERVED_job_operation(X) \
    X(-2, "ENDED")                            \
    X(-1, "UNDEFINED")
#define QVJSON_KIND_RESERVED_retry_reason(X) \
    X(-1, "Clear")                           \
    X(0, "Unknown")
/* clang-format on */

/* The rows as each macro hands them on; not for callers. */
#define QVJSON_KIND_ROW_2(X, stem, fallback, node) X(stem, fallback)
#define QVJSON_KIND_ROW_3(X, stem, fallback, node) X(stem, fallback, node)
#define QVJSON_KIND_ROW_4(X, stem, fallback, node) X(stem, stem##_table, stem##_reserved, fallback)
#define QVJSON_KIND_FAMILY_ROW(X, family, suffix, node) X(family, suffix, node)

#define QVJSON_KIND_LIST(X) QVJSON_KIND_ROWS(QVJSON_KIND_ROW_2, X)
#define QVJSON_KINDS(X) QVJSON_KIND_ROWS(QVJSON_KIND_ROW_4, X)
#define QVJSON_KIND_NODES(X) QVJSON_KIND_ROWS(QVJSON_KIND_ROW_3, X)
#define QVJSON_KIND_FAMILIES(X) QVJSON_KIND_FAMILY_ROWS(QVJSON_KIND_FAMILY_ROW, X)

#endif /* QVJSON_KINDS_H */
