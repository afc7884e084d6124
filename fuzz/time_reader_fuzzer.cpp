// SPDX-License-Identifier: MIT
// The timestamp reader on arbitrary text.  On failure *tv is {0, 0}; on
// success the microseconds are within 0-999999 and a time of the years 1 to
// 9999 written back at precision 6 reads as the same value; and the result is
// the one a model built on the C library's sscanf and timegm gives.
#include "input.h"
#include "qvjson.hpp"
#include "time_model.h"

#include <string>

namespace {

std::string shown(const std::string &text, const struct timeval &tv)
{
    return '"' + text + "\" -> {" + std::to_string(tv.tv_sec) + ", " + std::to_string(tv.tv_usec) +
           "}";
}

constexpr time_t first_of_year_1 = -62135596800;
constexpr time_t last_of_year_9999 = 253402300799;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    qvfuzz::Input input(data, size);
    const std::string bytes = input.rest();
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
        return 0;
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
    return 0;
}
