/* SPDX-License-Identifier: MIT */
#include "schema.h"

#include "kinds.h"
#include "patterns.h"
#include "qvlimits.h"
#include "statuses.h"
#include "values.h"

#include <cstddef>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

namespace qvcli {

namespace {

void put_text(const qvjson::json_ptr &object, const char *key, const std::string &text)
{
    put(object, key, checked(json_stringn(text.data(), text.size())));
}

void append(const qvjson::json_ptr &array, qvjson::json_ptr value)
{
    if (json_array_append_new(array.get(), value.release()) != 0)
        throw std::bad_alloc();
}

// A string schema: "type" before the keyword that applies to strings, as
// strict validators want it in the same schema.
qvjson::json_ptr string_schema(const char *keyword, qvjson::json_ptr value)
{
    qvjson::json_ptr schema = checked(json_object());
    put_text(schema, "type", "string");
    put(schema, keyword, std::move(value));
    return schema;
}

// The text of a code as the writers write it: its name, or for a code
// without one the unknown-value form, of every int but the named codes.
struct Named {
    int code;
    std::string text;
};

qvjson::json_ptr coded_definition(const std::string &description, const std::vector<Named> &named)
{
    qvjson::json_ptr definition = checked(json_object());
    put_text(definition, "description", description);
    put_text(definition, "type", "string");
    qvjson::json_ptr names = checked(json_array());
    qvjson::json_ptr codes = checked(json_object());
    std::vector<int> excluded;
    for (const Named &name : named) {
        excluded.push_back(name.code);
        // A text that two codes share is one entry, with its first code.
        if (json_object_get(codes.get(), name.text.c_str()) != nullptr)
            continue;
        put(codes, name.text.c_str(), checked(json_integer(name.code)));
        append(names, checked(json_stringn(name.text.data(), name.text.size())));
    }
    // The prefix holds no character that a pattern gives a meaning.
    const std::string unknown =
        "^" QVJSON_UNKNOWN_PREFIX + int_pattern_except(std::move(excluded)) + text_end;
    qvjson::json_ptr either = checked(json_array());
    append(either, string_schema("enum", std::move(names)));
    append(either, string_schema("pattern", checked(json_string(unknown.c_str()))));
    put(definition, "anyOf", std::move(either));
    // The code of each text, as data that no record refers to.
    qvjson::json_ptr holder = checked(json_object());
    qvjson::json_ptr code_schema = checked(json_object());
    put_text(code_schema, "description",
             "The code of each name, as the reader reads it; no record refers here.");
    put(code_schema, "const", std::move(codes));
    put(holder, "codes", std::move(code_schema));
    put(definition, "$defs", std::move(holder));
    return definition;
}

qvjson::json_ptr kind_definition(const qvjson::kind &kind)
{
    std::vector<Named> named;
    for (const qvjson_name &name : kind.names())
        named.push_back({name.code, std::string(qvjson::name_text(name))});
    const std::string stem(kind.name);
    return coded_definition("A " + stem +
                                " as the writers write it: one of its names, or \"UnknownValue \" "
                                "and the code, as %d writes it, of one without a name. "
                                "$defs/codes/const gives the code of each name.",
                            named);
}

qvjson::json_ptr status_definition()
{
    std::vector<Named> named;
    for (const StatusText &status : status_texts())
        named.push_back({status.code, status.text});
    return coded_definition("A status as json_ec_status writes it: the message of a code that "
                            "has one, or \"UnknownValue \" and the code, as %d writes it, of "
                            "one without. $defs/codes/const gives the code of each message.",
                            named);
}

/* ---- The timestamp text ---------------------------------------------------- */

// The year as "%04d" writes it: "-001", "0999", "2013".
std::string year_text(int year)
{
    char text[8];
    static_cast<void>(std::snprintf(text, sizeof text, "%04d", year));
    return text;
}

std::string two_digits(int number)
{
    return {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10)};
}

// The texts the writers write for the times the reader reads back: the
// years -999 to 9999 (the reader takes four characters of a year), real
// dates of the proleptic Gregorian calendar, the fields in range, zero to
// six fraction digits.
std::string timestamp_pattern()
{
    std::vector<std::string> years;
    std::vector<std::string> leap_years;
    for (int year = -999; year <= 9999; ++year) {
        years.push_back(year_text(year));
        if (leap_year(year))
            leap_years.push_back(year_text(year));
    }
    std::vector<std::string> days;  // "MM-DD" of a year that is not a leap year
    for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= common_month_days[month - 1]; ++day)
            days.push_back(two_digits(month) + "-" + two_digits(day));
    }
    std::vector<std::string> hours;
    std::vector<std::string> sixty;
    for (int n = 0; n < 60; ++n) {
        if (n < 24)
            hours.push_back(two_digits(n));
        sixty.push_back(two_digits(n));
    }
    const std::string minutes = fixed_length_pattern(sixty);
    return "^(?:" + fixed_length_pattern(years) + "-" + fixed_length_pattern(days) + "|" +
           fixed_length_pattern(leap_years) + "-02-29) " + fixed_length_pattern(hours) + ":" +
           minutes + ":" + minutes + "(?:\\.[0-9]{1,6})? UTC" + text_end;
}

/* ---- A record under a field map ------------------------------------------- */

// The definition a member of the kind refers to in the shipped document.
std::string definition_of(const FieldKind &kind)
{
    switch (kind.type) {
    case FieldKind::Type::time: return "timestamp";
    case FieldKind::Type::status: return "status";
    case FieldKind::Type::kind: break;
    }
    return std::string(kind.kind->name);
}

qvjson::json_ptr typed(const char *type)
{
    qvjson::json_ptr schema = checked(json_object());
    put_text(schema, "type", type);
    return schema;
}

// What the value that a field's path has reached, with tokens[at] the next
// step, must be: each step a branch for each type of value, as validators
// in strict mode want every keyword beside the type it applies to.  A step
// that finds no member there (a name on an array, any step on a scalar or
// null) leaves the member absent, which only require refuses.
qvjson::json_ptr step_schema(const Field &field, std::size_t at, bool require)
{
    const std::vector<std::string> &tokens = field.path.tokens;
    qvjson::json_ptr member;
    if (at == tokens.size()) {
        qvjson::json_ptr reference = checked(json_object());
        put_text(reference, "$ref", "qvjson.schema.json#/$defs/" + definition_of(field.kind));
        if (require)
            return reference;
        // A null member is no finding unless required.
        qvjson::json_ptr either = checked(json_array());
        append(either, typed("null"));
        append(either, std::move(reference));
        member = checked(json_object());
        put(member, "anyOf", std::move(either));
        return member;
    }
    const std::string &token = tokens[at];
    qvjson::json_ptr branches = checked(json_array());

    qvjson::json_ptr object = typed("object");
    qvjson::json_ptr properties = checked(json_object());
    put(properties, token.c_str(), step_schema(field, at + 1, require));
    put(object, "properties", std::move(properties));
    if (require) {
        qvjson::json_ptr required = checked(json_array());
        append(required, checked(json_stringn(token.data(), token.size())));
        put(object, "required", std::move(required));
    }
    append(branches, std::move(object));

    std::size_t index = 0;
    if (token == "*") {
        qvjson::json_ptr array = typed("array");
        put(array, "items", step_schema(field, at + 1, require));
        append(branches, std::move(array));
    } else if (detail::array_index(token, index)) {
        qvjson::json_ptr array = typed("array");
        qvjson::json_ptr prefix = checked(json_array());
        for (std::size_t i = 0; i < index; ++i)
            append(prefix, qvjson::json_ptr(json_true()));
        append(prefix, step_schema(field, at + 1, require));
        put(array, "prefixItems", std::move(prefix));
        if (require)
            put(array, "minItems", checked(json_integer(static_cast<json_int_t>(index) + 1)));
        append(branches, std::move(array));
    } else if (!require) {
        append(branches, typed("array"));
    }
    if (!require) {
        for (const char *type : {"string", "number", "boolean", "null"})
            append(branches, typed(type));
    }
    qvjson::json_ptr step = checked(json_object());
    put(step, "anyOf", std::move(branches));
    return step;
}

}  // namespace

qvjson::json_ptr record_schema(const std::vector<Field> &fields, bool require)
{
    qvjson::json_ptr document = checked(json_object());
    put_text(document, "$schema", "https://json-schema.org/draft/2020-12/schema");
    put_text(document, "$id", "qvjson-record.schema.json");
    put_text(document, "title", "A record under a field map of qvjson");
    put_text(document, "description",
             std::string("A JSON Lines record whose mapped members hold texts as the writers of "
                         "libqvjson write them, as qvjson validate checks it") +
                 (require ? "; every mapped member present and not null."
                          : "; a mapped member that is absent or null is valid.") +
                 " It refers to the kinds of qvjson.schema.json.");
    put_text(document, "type", "object");
    // The record is an object: each field's first step is a member of it.
    qvjson::json_ptr all = checked(json_array());
    for (const Field &field : fields) {
        qvjson::json_ptr step = step_schema(field, 0, require);
        json_t *const object = json_array_get(json_object_get(step.get(), "anyOf"), 0);
        append(all, qvjson::json_ptr(json_incref(object)));
    }
    put(document, "allOf", std::move(all));
    return document;
}

qvjson::json_ptr schema_document()
{
    qvjson::json_ptr document = checked(json_object());
    put_text(document, "$schema", "https://json-schema.org/draft/2020-12/schema");
    put_text(document, "$id", "qvjson.schema.json");
    put_text(document, "title", "The texts of libqvjson");
    put_text(document, "description",
             "The coded values and times of the backup suite's JSON records, exactly as the "
             "writers of libqvjson write them: refer to a definition as "
             "{\"$ref\": \"qvjson.schema.json#/$defs/job_state\"}.");
    qvjson::json_ptr definitions = checked(json_object());
    for (const qvjson::kind &kind : kinds())
        put(definitions, std::string(kind.name).c_str(), kind_definition(kind));
    put(definitions, "status", status_definition());

    qvjson::json_ptr timestamp = checked(json_object());
    put_text(timestamp, "description",
             "A time in UTC as the timestamp writers write it for a time the reader reads back: "
             "\"2013-06-01 12:00:00.250 UTC\", the years -999 to 9999, real dates, zero to six "
             "fraction digits.");
    put_text(timestamp, "type", "string");
    put_text(timestamp, "pattern", timestamp_pattern());
    put(definitions, "timestamp", std::move(timestamp));
    put(document, "$defs", std::move(definitions));
    return document;
}

}  // namespace qvcli
