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
#include "qvjson.h"

#include <jansson.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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
        (void)fprintf(stderr, "%s\n", text);
    free(text);
    json_decref(object);
}

/* The whole of a stream, in *length bytes; NULL where memory fails. */
static char *read_all(FILE *file, size_t *length)
{
    size_t size = 0;
    size_t capacity = 4096;
    char *text = malloc(capacity);
    size_t got = 0;
    while (text != NULL && (got = fread(text + size, 1, capacity - size, file)) > 0) {
        size += got;
        if (size == capacity) {
            char *const more = realloc(text, capacity *= 2);
            if (more == NULL)
                free(text);
            text = more;
        }
    }
    *length = size;
    return text;
}

static int mode_of(const char *name)
{
    if (strcmp(name, "encode") == 0)
        return QVJSON_RECORD_ENCODE;
    return strcmp(name, "decode") == 0 ? QVJSON_RECORD_DECODE : QVJSON_RECORD_VALIDATE;
}

static qvjson_record_options options_of(int argc, char **argv)
{
    qvjson_record_options options = {mode_of(argv[1]), 0, 0, 0};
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
    return options;
}

/* The map of the file; NULL, its message written, where it is refused. */
static qvjson_record_map *map_of(const char *name)
{
    FILE *const file = fopen(name, "rb");
    if (file == NULL) {
        perror(name);
        return NULL;
    }
    size_t length = 0;
    char *const text = read_all(file, &length);
    (void)fclose(file);
    const qvjson_map_source source = {QVJSON_SOURCE_MAP, text, length, NULL, 0, 0};
    qvjson_map_error error;
    qvjson_record_map *const map = text != NULL ? qvjson_map_compile(&source, 1, &error) : NULL;
    free(text);
    if (map == NULL)
        (void)fprintf(stderr, "%s\n", text != NULL ? error.message : "out of memory");
    return map;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        (void)fputs("usage: record_driver encode|decode|validate MAPFILE [options]\n", stderr);
        return 2;
    }
    const qvjson_record_options options = options_of(argc, argv);
    qvjson_record_map *const map = map_of(argv[2]);
    size_t size = 0;
    char *const input = map != NULL ? read_all(stdin, &size) : NULL;
    if (input == NULL) {
        qvjson_map_free(map);
        return 2;
    }
    const int validating = options.mode == QVJSON_RECORD_VALIDATE;
    qvjson_buffer out = {NULL, 0, 0, grow, NULL};
    struct context at = {0};
    int status = 0;
    for (size_t start = 0; start < size && status < 2;) {
        const char *const feed = memchr(input + start, '\n', size - start);
        const size_t end = feed != NULL ? (size_t)(feed - input) : size;
        size_t length = end - start;
        if (length > 0 && input[start + length - 1] == '\r')
            --length;
        ++at.line;
        out.size = 0;
        const int verdict = qvjson_record(map, &options, input + start, length,
                                          validating ? NULL : &out, report, &at, NULL, NULL);
        if (verdict < 0) {
            status = 2;
        } else if (verdict != QVJSON_RECORD_OK && status == 0) {
            status = 1;
        }
        if (verdict >= 0 && !validating) {
            (void)fwrite(out.data, 1, out.size, stdout);
            (void)fputc('\n', stdout);
        }
        start = end + 1;
    }
    free(input);
    free(out.data);
    qvjson_map_free(map);
    return status;
}
