/* SPDX-License-Identifier: MIT */
/*
 * A caller of release 1.1: it uses a reader that reports failure and the
 * run-time version, names of the version node QVJSON_1.1.
 */
#include "qvjson.h"

#include <stdio.h>
#include <string.h>

int main(void)
{
    json_t *known = json_string("Undefined");
    json_t *unknown = json_string("Nonsense");
    int code = 0;
    const int ok = json_job_state_parse(known, &code) == 0 && code == -1 &&
                   json_job_state_parse(unknown, NULL) == -1 &&
                   strcmp(qvjson_version_str(), QVJSON_VERSION_STRING) == 0;
    json_decref(known);
    json_decref(unknown);
    puts(ok ? "new caller: the readers report failure" : "new caller: wrong results");
    return ok ? 0 : 1;
}
