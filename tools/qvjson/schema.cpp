/* SPDX-License-Identifier: MIT */
#include "schema.h"

#include "kinds.h"

#include <new>
#include <string>
#include <utility>

namespace qvcli {

namespace {

// The unknown-value form as the readers take it: the prefix, then nothing
// or a number as strtol reads it (white space, a sign, digits).  A number
// beyond int is read as its low 32 bits.
constexpr const char *unknown_pattern = "^UnknownValue ([\\t\\n\\v\\f\\r ]*[+-]?[0-9]+)?$";

// The texts the writers produce and the reader reads back: a year of four
// characters (the reader takes no more), the fields in their ranges, at
// most six fraction digits.
constexpr const char *timestamp_pattern =
    "^(-[0-9]{3}|[0-9]{4})-(0[1-9]|1[0-2])-(0[1-9]|[12][0-9]|3[01]) "
    "([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9](\\.[0-9]{1,6})? UTC$";

qvjson::json_ptr checked(json_t *json)
{
    if (json == nullptr)
        throw std::bad_alloc();
    return qvjson::json_ptr(json);
}

// Stores a new value under key; the object takes over the reference.
void put(const qvjson::json_ptr &object, const char *key, qvjson::json_ptr value)
{
    if (json_object_set_new(object.get(), key, value.release()) != 0)
        throw std::bad_alloc();
}

void put_text(const qvjson::json_ptr &object, const char *key, const std::string &text)
{
    put(object, key, checked(json_string(text.c_str())));
}

void append(const qvjson::json_ptr &array, qvjson::json_ptr value)
{
    if (json_array_append_new(array.get(), value.release()) != 0)
        throw std::bad_alloc();
}

qvjson::json_ptr kind_definition(const qvjson::kind &kind)
{
    const std::string stem(kind.name);
    qvjson::json_ptr definition = checked(json_object());
    put_text(definition, "description",
             "A " + stem +
                 ": one of its names, or \"UnknownValue \" and the code of one "
                 "without a name. x-codes gives the code the reader returns for each name.");
    put_text(definition, "type", "string");

    qvjson::json_ptr names = checked(json_array());
    qvjson::json_ptr codes = checked(json_object());
    for (const qvjson_name &name : kind.names()) {
        put(codes, name.text, checked(json_integer(name.code)));
        append(names, checked(json_stringn(name.text, name.length)));
    }
    qvjson::json_ptr named = checked(json_object());
    put(named, "enum", std::move(names));
    qvjson::json_ptr unknown = checked(json_object());
    put_text(unknown, "pattern", unknown_pattern);
    qvjson::json_ptr either = checked(json_array());
    append(either, std::move(named));
    append(either, std::move(unknown));
    put(definition, "anyOf", std::move(either));
    put(definition, "x-codes", std::move(codes));
    return definition;
}

}  // namespace

qvjson::json_ptr schema_document()
{
    qvjson::json_ptr document = checked(json_object());
    put_text(document, "$schema", "https://json-schema.org/draft/2020-12/schema");
    put_text(document, "title", "The texts of libqvjson");
    put_text(document, "description",
             "The coded values and times of the backup suite's JSON records, as libqvjson "
             "writes them: refer to a definition as "
             "{\"$ref\": \"qvjson.schema.json#/$defs/job_state\"}.");
    qvjson::json_ptr definitions = checked(json_object());
    for (const qvjson::kind &kind : kinds())
        put(definitions, std::string(kind.name).c_str(), kind_definition(kind));

    qvjson::json_ptr timestamp = checked(json_object());
    put_text(timestamp, "description",
             "A time in UTC as the timestamp writers give it, with up to six fraction digits: "
             "\"2013-06-01 12:00:00.250 UTC\".");
    put_text(timestamp, "type", "string");
    put_text(timestamp, "pattern", timestamp_pattern);
    put(definitions, "timestamp", std::move(timestamp));
    put(document, "$defs", std::move(definitions));
    return document;
}

}  // namespace qvcli
