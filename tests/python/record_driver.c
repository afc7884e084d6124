/* SPDX-License-Identifier: MIT */
/*
 * record_driver - the C door of the record engine, for the tests that hold
 * the doors to one answer: a caller of the C interface alone, as small as
 * it can be.
 *
 *     record_driver encode|decode|validate MAPFILE [--precision N] [--require] [--strict]
 *
 * Reads lines from standard input (a carriage return before the line feed
 * dropped), writes each line's output on standard output with a line feed
 * (nothing where validating), and each finding on standard error as one
 * JSON object a line: {"line", "category", "warning", "pointer", "value",
 * "written", "message"}, the pointer, value and written text only where the
 * finding has them.  Exit status 0, 1 for a finding that is not a warning,
 * 2 for trouble (a map refused: its message on standard error).
 */
#define _POSIX_C_SOURCE 200809L
#include "qvjson.h"

#include <jansson.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>

struct context {
    size_t line;
};

static int grow(qvjson_buffer *buffer, size_t needed)
{
    size_t capacity = buffer->capacity == 0 ? 256 : buffer->capacity;
    while (capacity - buffer->size < needed)
        capacity *= 2;
    char *const data = realloc(buffer->data, capacity);
    if (data == NULL)
        return -1;
    buffer->data = data;
    buffer->capacity = capacity;
    return 0;
}

static void put_text(json_t *object, const char *key, const char *text, size_t length)
{
    if (text != NULL)
        json_object_set_new(object, key, json_stringn(text, length));
}

static void report(void *context, const qvjson_finding *finding)
{
    const struct context *const at = context;
    json_t *const object = json_object();
    json_object_set_new(object, "line", json_integer((json_int_t)at->line));
    json_object_set_new(object, "category", json_string(qvjson_category_name(finding->category)));
    json_object_set_new(object, "warning", json_boolean(finding->warning));
    put_text(object, "pointer", finding->pointer, finding->pointer_length);
    put_text(object, "value", finding->value, finding->value_length);
    put_text(object, "written", finding->written, finding->written_length);
    put_text(object, "message", finding->message, finding->message_length);
    char *const text = json_dumps(object, JSON_COMPACT | JSON_PRESERVE_ORDER);
    if (text != NULL)
        fprintf(stderr, "%s\n", text);
    free(text);
    json_decref(object);
}

static char *read_file(const char *name, size_t *length)
{
    FILE *const file = fopen(name, "rb");
    if (file == NULL)
        return NULL;
    char *text = NULL;
    size_t size = 0;
    char chunk[4096];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        char *const more = realloc(text, size + got);
        if (more == NULL)
            break;
        text = more;
        memcpy(text + size, chunk, got);
        size += got;
    }
    fclose(file);
    *length = size;
    return text != NULL ? text : malloc(1);
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fputs("usage: record_driver encode|decode|validate MAPFILE [options]\n", stderr);
        return 2;
    }
    qvjson_record_options options = {0, 0, 0, 0};
    options.mode = strcmp(argv[1], "encode") == 0   ? QVJSON_RECORD_ENCODE
                   : strcmp(argv[1], "decode") == 0 ? QVJSON_RECORD_DECODE
                                                    : QVJSON_RECORD_VALIDATE;
    for (int i = 3; i < argc; ++i) {
        if (strcmp(argv[i], "--precision") == 0 && i + 1 < argc) {
            options.flags |= QVJSON_RECORD_PRECISION;
            options.precision = (size_t)strtoul(argv[++i], NULL, 10);
        } else if (strcmp(argv[i], "--require") == 0) {
            options.flags |= QVJSON_RECORD_REQUIRE;
        } else if (strcmp(argv[i], "--strict") == 0) {
            options.flags |= QVJSON_RECORD_STRICT;
        } else if (strcmp(argv[i], "--compact") == 0) {
            options.flags |= QVJSON_RECORD_RESPELL;
        }
    }
    size_t map_length = 0;
    char *const map_text = read_file(argv[2], &map_length);
    if (map_text == NULL) {
        perror(argv[2]);
        return 2;
    }
    const qvjson_map_source source = {QVJSON_SOURCE_MAP, map_text, map_length, NULL, 0, 0};
    qvjson_map_error error;
    qvjson_record_map *const map = qvjson_map_compile(&source, 1, &error);
    free(map_text);
    if (map == NULL) {
        fprintf(stderr, "%s\n", error.message);
        return 2;
    }

    qvjson_buffer out = {NULL, 0, 0, grow, NULL};
    struct context at = {0};
    int status = 0;
    char *line = NULL;
    size_t capacity = 0;
    ssize_t length = 0;
    while ((length = getline(&line, &capacity, stdin)) >= 0) {
        ++at.line;
        size_t size = (size_t)length;
        if (size > 0 && line[size - 1] == '\n')
            --size;
        if (size > 0 && line[size - 1] == '\r')
            --size;
        out.size = 0;
        const int verdict = qvjson_record(map, &options, line, size,
                                          options.mode == QVJSON_RECORD_VALIDATE ? NULL : &out,
                                          report, &at, NULL, NULL);
        if (verdict < 0) {
            fprintf(stderr, "qvjson_record: %d\n", verdict);
            status = 2;
            break;
        }
        if (verdict != QVJSON_RECORD_OK && status == 0)
            status = 1;
        if (options.mode != QVJSON_RECORD_VALIDATE) {
            fwrite(out.data, 1, out.size, stdout);
            fputc('\n', stdout);
        }
    }
    free(line);
    free(out.data);
    qvjson_map_free(map);
    return status;
}
