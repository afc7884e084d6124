/* SPDX-License-Identifier: MIT */
/* A code and a time to JSON and back, from C. */
#include "qvjson.h"

#include <stdio.h>
#include <stdlib.h>

int main(void)
{
    const struct timeval start = {1370088000, 250000};

    /* Each forward converter returns a new reference, released below. */
    json_t *state = json_job_state(1);       /* "Active" */
    json_t *unnamed = json_job_state(42);    /* "UnknownValue 42" */
    json_t *stamp = json_timeval(&start, 3); /* "2013-06-01 12:00:00.250 UTC" */
    int ok = state != NULL && unnamed != NULL && stamp != NULL;

    if (ok) {
        /* The readers only borrow their argument. */
        struct timeval read_back;
        ok = printf("%s, %s, %s\n", json_string_value(state), json_string_value(unnamed),
                    json_string_value(stamp)) > 0 &&
             json_job_state_value(state) == 1 && json_job_state_value(unnamed) == 42 &&
             json_timeval_value(stamp, &read_back) != NULL && read_back.tv_sec == start.tv_sec &&
             read_back.tv_usec == start.tv_usec;
    }

    json_decref(state); /* json_decref(NULL) does nothing */
    json_decref(unnamed);
    json_decref(stamp);
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
