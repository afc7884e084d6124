/* SPDX-License-Identifier: MIT */
/* Every kind of coded value, from the registry of kinds: the name of code 1
 * read back, and a text the kind does not know, which reads as the fallback
 * and which the reader that reports failure refuses. */
#include "qvjson.h"
#include "qvjson_kinds.h"

#include <stdio.h>
#include <stdlib.h>

static int show_kind(const char *stem, json_t *(*encode)(int), int (*decode)(const json_t *),
                     int (*parse)(const json_t *, int *), int fallback)
{
    json_t *const name = encode(1);
    json_t *const other = json_string("no such name");
    int ok = name != NULL && other != NULL && decode(name) == 1 && decode(other) == fallback &&
             parse(other, NULL) == -1;
    if (ok) {
        ok = printf("%-16s 1 is \"%s\"; a text it does not know reads as %d\n", stem,
                    json_string_value(name), fallback) > 0;
    }
    json_decref(name);
    json_decref(other);
    return ok;
}

int main(void)
{
    int ok = 1;
#define SHOW_KIND(stem, fallback)                                                                  \
  ok &= show_kind(#stem, json_##stem, json_##stem##_value, json_##stem##_parse, fallback);
    QVJSON_KIND_LIST(SHOW_KIND)
#undef SHOW_KIND
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
