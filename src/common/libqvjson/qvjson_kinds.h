/* SPDX-License-Identifier: MIT */
/*
 * qvjson_kinds.h - the registry of the kinds of coded value.
 *
 * QVJSON_KINDS(X) expands X(stem, table, reserved, fallback) once for each
 * kind, in the order in which the tool and the tests list them:
 *
 *   stem      the converters' stem: json_<stem>(int) and
 *             json_<stem>_value(const json_t *) of qvjson.h
 *   table     the library's name table of the kind, indexed by code
 *   reserved  the kind's reserved codes with their names, or no_reserved
 *   fallback  what json_<stem>_value returns for a text it does not know
 *
 * The library defines its converters from this list, qvjson.hpp its C++
 * wrappers and qvjson::kinds; a caller may use it the same way to do
 * something for every kind.  `table` and `reserved` name the library's own
 * tables and mean nothing outside it.
 *
 * A new kind is one line here, its name table (and reserved codes) in
 * qvjson.cpp, its two declarations in qvjson.h and its names in the tests'
 * data.
 */
#ifndef QVJSON_KINDS_H
#define QVJSON_KINDS_H

/* clang-format off */
#define QVJSON_KINDS(X)                                                          \
    X(policy_type,      qvjson_CTScstra,        no_reserved,            -1)      \
    X(schedule_type,    schedule_type_table,    no_reserved,            -1)      \
    X(job_type,         job_type_table,         no_reserved,            -1)      \
    X(job_subtype,      job_subtype_table,      no_reserved,            -1)      \
    X(job_datamovement, job_datamovement_table, no_reserved,            -1)      \
    X(job_transport,    job_transport_table,    no_reserved,            -1)      \
    X(host_type,        host_type_table,        no_reserved,            -1)      \
    X(machine_type,     machine_type_table,     no_reserved,            -1)      \
    X(job_state,        job_state_table,        job_state_reserved,     -1)      \
    X(job_operation,    job_operation_table,    job_operation_reserved, -1)      \
    X(retry_reason,     MDS_RETRY_REASON_STR,   retry_reason_reserved,   0)
/* clang-format on */

#endif /* QVJSON_KINDS_H */
