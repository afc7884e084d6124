/* The public header compiled as strict C99, and a converter called from C. */
#include "qvjson.h"

#include <stdio.h>
#include <string.h>

int main(void)
{
    json_t *json = json_job_type(2);
    const char *text = json_string_value(json);
    int ok = text != NULL && strcmp(text, "Restore") == 0 && json_job_type_value(json) == 2 &&
             qvjson_CTScstra[QVJSON_CTSCSTRA_COUNT - 1] == NULL;
    json_decref(json);
    if (!ok) {
        fputs("C caller: unexpected result\n", stderr);
        return 1;
    }
    return 0;
}
