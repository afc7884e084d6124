/* SPDX-License-Identifier: MIT */
/*
 * A caller built against libqvjson before its symbols had versions: it calls
 * converters of each family and reads the exported arrays, whose copies in
 * the program are bound to the library's definitions at load time.
 */
#include "qvjson.h"

#include <stdio.h>
#include <string.h>

static int same_text(json_t *json, const char *text)
{
    const int same = json != NULL && strcmp(json_string_value(json), text) == 0;
    json_decref(json);
    return same;
}

int main(void)
{
    const struct timeval start = {1370088000, 250000};
    struct timeval read_back = {0, 0};
    json_t *stamp = json_timeval(&start, 3);
    const int stamp_reads = json_timeval_value(stamp, &read_back) != NULL &&
                            read_back.tv_sec == start.tv_sec && read_back.tv_usec == 250000;
    json_decref(stamp);

    const int ok =
        same_text(json_job_state(1), "Active") && same_text(json_job_operation(-2), "ENDED") &&
        same_text(json_policy_type(44), "UnknownValue 44") &&
        same_text(json_time_t(0), "1970-01-01 00:00:00 UTC") && stamp_reads &&
        qvjson_CTScstra[44] == NULL && strcmp(SLTcstr[4], "FRA") == 0 &&
        strcmp(CLTcstr[0], "HOST") == 0 && strcmp(qvjson_CTScstractive[0], qvjson_CTScstra[0]) == 0;
    puts(ok ? "old caller: the versioned library serves it" : "old caller: wrong results");
    return ok ? 0 : 1;
}
