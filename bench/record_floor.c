/* SPDX-License-Identifier: MIT */
/*
 * The floor of `qvjson record`: each line of standard input read by
 * jansson's json_loadb and written again by json_dumpb, nothing converted,
 * with the flags the tool reads and writes records with.  Built and run by
 * bench/record_speed.
 */
#define _POSIX_C_SOURCE 200809L
#include <jansson.h>

#include <stdio.h>
#include <stdlib.h>

int main(void)
{
    char *line = NULL;
    size_t line_size = 0;
    size_t room = 1 << 16;
    char *text = malloc(room);
    ssize_t length;
    if (text == NULL)
        return 2;
    while ((length = getline(&line, &line_size, stdin)) > 0) {
        if (line[length - 1] == '\n')
            --length;
        json_t *record =
            json_loadb(line, (size_t)length, JSON_REJECT_DUPLICATES | JSON_ALLOW_NUL, NULL);
        if (record == NULL)
            return 1;
        size_t size = json_dumpb(record, text, room, JSON_COMPACT | JSON_PRESERVE_ORDER);
        if (size > room) {
            room = size;
            free(text);
            text = malloc(room);
            if (text == NULL)
                return 2;
            size = json_dumpb(record, text, room, JSON_COMPACT | JSON_PRESERVE_ORDER);
        }
        json_decref(record);
        if (size == 0 || fwrite(text, 1, size, stdout) != size || putchar('\n') == EOF)
            return 2;
    }
    free(line);
    free(text);
    return fflush(stdout) == 0 ? 0 : 2;
}
