/* SPDX-License-Identifier: MIT */
/*
 * Prints every name of every kind as json_<kind>_names lists it, one line
 * "kind TAB code TAB reserved|table TAB name" each, kinds in the registry's
 * order: the snapshot that `scripts/abi --release` freezes as
 * abi/names-VERSION.tsv.
 */
#include "qvjson.h"
#include "qvjson_kinds.h"

#include <stdio.h>
#include <stdlib.h>

static int list_kind(const char *stem, const qvjson_name *(*list)(size_t *))
{
    size_t count = 0;
    const qvjson_name *const names = list(&count);
    for (size_t i = 0; i < count; ++i) {
        const char *const origin =
            (names[i].flags & QVJSON_NAME_RESERVED) != 0 ? "reserved" : "table";
        if (printf("%s\t%d\t%s\t%s\n", stem, names[i].code, origin, names[i].text) < 0)
            return 0;
    }
    return 1;
}

int main(void)
{
    int ok = 1;
#define LIST_KIND(stem, fallback) ok = ok && list_kind(#stem, json_##stem##_names);
    QVJSON_KIND_LIST(LIST_KIND)
#undef LIST_KIND
    return ok && fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
