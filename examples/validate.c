/* SPDX-License-Identifier: MIT */
/*
 * Validating a record: json_job_state_value reads "Undefined" and a text it
 * does not know alike, as -1; json_job_state_parse tells them apart.
 */
#include "qvjson.h"

#include <stdio.h>
#include <stdlib.h>

int main(void)
{
    json_t *states = json_pack("[sss]", "Active", "Undefined", "Nonsense");
    size_t i;
    json_t *member;
    int known = 0;

    if (states == NULL) {
        (void)fputs("validate: out of memory\n", stderr);
        return EXIT_FAILURE;
    }
    json_array_foreach(states, i, member)
    {
        int state;
        if (json_job_state_parse(member, &state) == 0) {
            printf("%-10s state %d\n", json_string_value(member), state);
            ++known;
        } else {
            printf("%-10s no job state (json_job_state_value would say %d)\n",
                   json_string_value(member), json_job_state_value(member));
        }
    }
    json_decref(states);
    return known == 2 ? EXIT_SUCCESS : EXIT_FAILURE;
}
