/* SPDX-License-Identifier: MIT */
/* The public header compiled as strict C99, and a converter called from C. */
#include "qvjson.h"

#include <stdio.h>
#include <string.h>

int main(void)
{
    json_t *json = json_job_type(2);
    const char *text = json_string_value(json);
    /* A name, not the unknown-value form, that reads back as its code. */
    int ok = text != NULL && strncmp(text, "UnknownValue ", 13) != 0 &&
             json_job_type_value(json) == 2 && qvjson_CTScstra[QVJSON_CTSCSTRA_COUNT - 1] == NULL;
    /* The readers that report failure, and the loaded library's version. */
    {
        int code = 99;
        json_t *unknown = json_string("no such type");
        ok = ok && json_job_type_parse(unknown, &code) == -1 && code == 99 &&
             json_job_type_parse(json, &code) == 0 && code == 2 &&
             json_job_type_parse(json, NULL) == 0 &&
             strcmp(qvjson_version_str(), QVJSON_VERSION_STRING) == 0;
        json_decref(unknown);
    }
    json_decref(json);
    if (!ok) {
        (void)fputs("C caller: unexpected result\n", stderr);
        return 1;
    }
    return 0;
}
