/* SPDX-License-Identifier: MIT */
/*
 * A caller of release 1.2: it lists a kind's names, a name of the version
 * node QVJSON_1.2.
 */
#include "qvjson.h"

#include <stdio.h>
#include <string.h>

int main(void)
{
    size_t count = 0;
    const qvjson_name *const names = json_job_state_names(&count);
    const int ok = count == 10 && names[0].code == -4 && strcmp(names[0].text, "Deleted") == 0 &&
                   (names[0].flags & QVJSON_NAME_RESERVED) != 0 && names[count].text == NULL;
    puts(ok ? "names caller: the names are listed" : "names caller: wrong results");
    return ok ? 0 : 1;
}
