/* SPDX-License-Identifier: MIT */
#include "schema.h"

#include "kinds.h"
#include "patterns.h"
#include "qvlimits.h"
#include "statuses.h"
#include "values.h"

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

}  // namespace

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
