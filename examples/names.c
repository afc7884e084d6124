/* SPDX-License-Identifier: MIT */
/*
 * A menu of job states from the library's own list: every code with a name,
 * in order of code, the reserved ones marked.  The list is static data;
 * nothing to release.
 */
#include "qvjson.h"

#include <stdio.h>
#include <stdlib.h>

int main(void)
{
    size_t count = 0;
    const qvjson_name *const names = json_job_state_names(&count);
    int ok = count > 0;

    for (size_t i = 0; ok && i < count; ++i) {
        const char *const mark = (names[i].flags & QVJSON_NAME_RESERVED) != 0 ? " (reserved)" : "";
        ok = printf("%3d  %s%s\n", names[i].code, names[i].text, mark) > 0;
    }
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
