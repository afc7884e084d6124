/*
 * The round of a job record: a component writes a job's coded values into a
 * JSON object as names, and a reader of the document turns them back into
 * codes.
 */
#include "qvjson.h"

#include <stdio.h>
#include <stdlib.h>

/* Stores a new value under key; jansson takes over the reference. */
static int put(json_t *record, const char *key, json_t *value)
{
    return value != NULL && json_object_set_new(record, key, value) == 0;
}

int main(void)
{
    /* The job started at 2013-06-01 12:00:00.250 UTC. */
    const struct timeval start = {1370088000, 250000};

    json_t *record = json_object();
    if (record == NULL || !put(record, "job_type", json_job_type(0)) ||
        !put(record, "job_state", json_job_state(1)) ||
        !put(record, "start_time", json_timeval(&start, 3)) ||
        !put(record, "policy_type", json_policy_type(13)) ||
        !put(record, "schedule_type", json_schedule_type(4)) ||
        !put(record, "host_type", json_host_type(16))) {
        fputs("job_round: out of memory\n", stderr);
        json_decref(record);
        return EXIT_FAILURE;
    }

    char *document = json_dumps(record, JSON_INDENT(2) | JSON_SORT_KEYS);
    if (document == NULL) {
        fputs("job_round: out of memory\n", stderr);
        json_decref(record);
        return EXIT_FAILURE;
    }
    printf("%s\n", document);
    free(document);

    printf("job_type      = %d\n", json_job_type_value(json_object_get(record, "job_type")));
    printf("job_state     = %d\n", json_job_state_value(json_object_get(record, "job_state")));
    printf("policy_type   = %d\n", json_policy_type_value(json_object_get(record, "policy_type")));
    printf("schedule_type = %d\n",
           json_schedule_type_value(json_object_get(record, "schedule_type")));
    printf("host_type     = %d\n", json_host_type_value(json_object_get(record, "host_type")));

    struct timeval read_back;
    if (json_timeval_value(json_object_get(record, "start_time"), &read_back) == NULL) {
        fputs("job_round: the start time does not read back\n", stderr);
        json_decref(record);
        return EXIT_FAILURE;
    }
    printf("start_time    = %lld.%06ld s since the epoch\n", (long long)read_back.tv_sec,
           (long)read_back.tv_usec);

    json_decref(record);
    return EXIT_SUCCESS;
}
