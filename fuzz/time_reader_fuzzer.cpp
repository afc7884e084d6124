// SPDX-License-Identifier: MIT
// The timestamp reader on arbitrary text, and on the usual text with bytes
// of the input written over it, where the word-at-a-time path must read it
// or leave it to the general reader.  On failure *tv is {0, 0}; on success
// the microseconds are within 0-999999 and a time of the years 1 to 9999
// written back at precision 6 reads as the same value; and the result is the
// one a model built on the C library's sscanf and timegm gives.
#include "input.h"
#include "qvjson.hpp"
#include "time_model.h"

#include <cstdint>
#include <string>

namespace {

std::string shown(const std::string &text, const struct timeval &tv)
{
    return '"' + text + "\" -> {" + std::to_string(tv.tv_sec) + ", " + std::to_string(tv.tv_usec) +
           "}";
}

constexpr std::int64_t first_of_year_1 = -62135596800;
constexpr std::int64_t last_of_year_9999 = 253402300799;

// The reading of a JSON string of these bytes, unchecked, so that they may
// hold a NUL or bytes that are no UTF-8.
void check(const std::string &bytes)
{
    const qvjson::json_ptr value(json_stringn_nocheck(bytes.data(), bytes.size()));
    const char *text = json_string_value(value.get());

    struct timeval tv = {12345, 678};
    const struct timeval *result = json_timeval_value(value.get(), &tv);
    const qvtest::ModelReading model = qvtest::model_read(text);

    if (result == nullptr) {
        if (tv.tv_sec != 0 || tv.tv_usec != 0)
            qvfuzz::fail("failure leaves {0, 0}", shown(text, tv));
        if (model.ok)
            qvfuzz::fail("the model reads it", shown(text, tv));
        if (json_time_t_value(value.get()) != -1)
            qvfuzz::fail("json_time_t_value gives -1 on failure", text);
        return;
    }
    if (result != &tv)
        qvfuzz::fail("the reader returns its tv", text);
    if (tv.tv_usec < 0 || tv.tv_usec > 999999)
        qvfuzz::fail("microseconds in range", shown(text, tv));
    if (!model.ok || model.seconds != tv.tv_sec || model.microseconds != tv.tv_usec)
        qvfuzz::fail("agrees with the model", shown(text, tv));
    if (json_time_t_value(value.get()) != tv.tv_sec)
        qvfuzz::fail("json_time_t_value gives the seconds", shown(text, tv));

    if (tv.tv_sec >= first_of_year_1 && tv.tv_sec <= last_of_year_9999) {
        const qvjson::json_ptr written(json_timeval(&tv, 6));
        struct timeval again = {};
        if (json_timeval_value(written.get(), &again) == nullptr || again.tv_sec != tv.tv_sec ||
            again.tv_usec != tv.tv_usec)
            qvfuzz::fail("written at precision 6, reads back", shown(text, tv));
    }
}

// The usual text with a fraction of 0 to 12 digits, or none, as the first
// byte of the input chooses; then each pair of bytes is a place in it and
// the byte written there.
std::string patched_usual_text(qvfuzz::Input &input)
{
    const std::string fraction = ".123456789012";
    const std::size_t choice = input.take<std::uint8_t>() % (fraction.size() + 1);
    std::string text = "1999-12-31 23:59:59" +
                       (choice < fraction.size() ? fraction.substr(0, choice + 1) : "") + " UTC";
    for (std::string pairs = input.rest(); pairs.size() >= 2; pairs.erase(0, 2))
        text[static_cast<unsigned char>(pairs[0]) % text.size()] = pairs[1];
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    qvfuzz::Input input(data, size);
    check(input.rest());
    qvfuzz::Input again(data, size);
    check(patched_usual_text(again));
    return 0;
}
