// The timestamp reader on texts built field by field from the input: each
// number anywhere within what its width can hold, written zero-padded, bare,
// with a sign or after white space, mostly with the format's own separators;
// then now and then a fraction, and the suffix, now and then changed.  Most
// of these texts read, as arbitrary bytes rarely do, so the calendar
// arithmetic and the usual text's direct path meet every value of every
// field.  The reading must be the one a model built on the C library's
// sscanf and timegm gives.
#include "input.h"
#include "qvjson.h"
#include "time_model.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

struct JsonOwner {
    json_t *json;
    ~JsonOwner() { json_decref(json); }
};

constexpr const char *blanks[] = {" ", "\t", "\n", "\v", "\f", "\r", "  ", " \t"};

template <std::size_t n> const char *pick(const char *const (&choices)[n], unsigned index)
{
    return choices[index % n];
}

// A number of at most width characters, sign included, as style says.
std::string number(qvfuzz::Input &input, int width)
{
    const int least = width == 4 ? -999 : -9;
    const int greatest = width == 4 ? 9999 : 99;
    const auto raw = input.take<std::uint16_t>();
    const int value = least + static_cast<int>(raw % static_cast<unsigned>(greatest - least + 1));
    const auto style = input.take<std::uint8_t>();
    char text[32];
    switch (style % 8) {
    case 0: std::snprintf(text, sizeof text, "%d", value); break;
    case 1: std::snprintf(text, sizeof text, "%+d", value); break;  // may be too wide
    case 2:
        std::snprintf(text, sizeof text, "%s%0*d", pick(blanks, style / 8U), width, value);
        break;
    default: std::snprintf(text, sizeof text, "%0*d", width, value); break;
    }
    return text;
}

std::string separator(qvfuzz::Input &input, const char *usual)
{
    static constexpr const char *others[] = {"", " ", "/", "--", "::", "\t", "-", ":", "T"};
    const auto choice = input.take<std::uint8_t>();
    return choice < 224 ? usual : pick(others, choice);
}

std::string fraction(qvfuzz::Input &input)
{
    static constexpr const char *fronts[] = {"", " ", "+", "-", "\t", " +", "+-"};
    const auto shape = input.take<std::uint8_t>();
    if (shape < 96)
        return "";
    std::string text = ".";
    if (shape >= 224)
        text += pick(fronts, shape);
    const unsigned digits = shape % 16;
    for (unsigned i = 0; i < digits; ++i)
        text += static_cast<char>('0' + input.take<std::uint8_t>() % 10);
    return text;
}

std::string suffix(qvfuzz::Input &input)
{
    static constexpr const char *others[] = {"", " UTC ", "UTC", "  UTC", " utc", " GMT", "\tUTC"};
    const auto choice = input.take<std::uint8_t>();
    return choice < 240 ? " UTC" : pick(others, choice);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    qvfuzz::Input input(data, size);
    std::string text = number(input, 4);
    text += separator(input, "-");
    text += number(input, 2);
    text += separator(input, "-");
    text += number(input, 2);
    text += separator(input, " ");
    text += number(input, 2);
    text += separator(input, ":");
    text += number(input, 2);
    text += separator(input, ":");
    text += number(input, 2);
    text += fraction(input);
    text += suffix(input);

    const JsonOwner value{json_stringn(text.data(), text.size())};
    struct timeval tv = {12345, 678};
    const bool ok = json_timeval_value(value.json, &tv) != nullptr;
    const qvtest::ModelReading model = qvtest::model_read(text.c_str());
    const std::string shown = '"' + text + "\" -> {" + std::to_string(tv.tv_sec) + ", " +
                              std::to_string(tv.tv_usec) + "}";
    if (ok != model.ok)
        qvfuzz::fail("reads exactly what the model reads", shown);
    if (tv.tv_sec != (ok ? model.seconds : 0) || tv.tv_usec != (ok ? model.microseconds : 0))
        qvfuzz::fail("agrees with the model", shown);
    if (json_time_t_value(value.json) != (ok ? model.seconds : -1))
        qvfuzz::fail("json_time_t_value gives the seconds", shown);
    return 0;
}
