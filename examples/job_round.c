/* SPDX-License-Identifier: MIT */
/*
 * The round of a job record: a component writes a job's type, state and
 * start time into a JSON object, and a reader of the document takes the
 * codes and the time back.
 */
#include "qvjson.h"

#include <stdio.h>
#include <stdlib.h>

/* Stores a new value under key; the record takes over the reference. */
static int put(json_t *record, const char *key, json_t *value)
{
    return value != NULL && json_object_set_new(record, key, value) == 0;
}

int main(void)
{
    /* A backup job (type 0), active (state 1) since 12:00:00.250. */
    const struct timeval start = {1370088000, 250000};

    json_t *record = json_object();
    if (record == NULL || !put(record, "job_type", json_job_type(0)) ||
        !put(record, "job_state", json_job_state(1)) ||
        !put(record, "start_time", json_timeval(&start, 3))) {
        (void)fputs("job_round: out of memory\n", stderr);
        json_decref(record);
        return EXIT_FAILURE;
    }

    char *document = json_dumps(record, JSON_INDENT(2) | JSON_PRESERVE_ORDER);
    if (document == NULL) {
        (void)fputs("job_round: out of memory\n", stderr);
        json_decref(record);
        return EXIT_FAILURE;
    }
    const int printed = printf("%s\n", document);
    free(document);
    if (printed < 0) {
        json_decref(record);
        return EXIT_FAILURE;
    }

    /* The reader: members are borrowed from the record. */
    const int type = json_job_type_value(json_object_get(record, "job_type"));
    const int state = json_job_state_value(json_object_get(record, "job_state"));
    struct timeval read_back;
    const int have_start =
        json_timeval_value(json_object_get(record, "start_time"), &read_back) != NULL;
    json_decref(record);

    if (!have_start) {
        (void)fputs("job_round: the start time does not read back\n", stderr);
        return EXIT_FAILURE;
    }
    if (printf("job_type   = %d\njob_state  = %d\nstart_time = %lld.%06ld\n", type, state,
               (long long)read_back.tv_sec, (long)read_back.tv_usec) < 0)
        return EXIT_FAILURE;
    /* Three fraction digits keep the 250 ms exactly. */
    return type == 0 && state == 1 && read_back.tv_sec == start.tv_sec &&
                   read_back.tv_usec == start.tv_usec
               ? EXIT_SUCCESS
               : EXIT_FAILURE;
}
