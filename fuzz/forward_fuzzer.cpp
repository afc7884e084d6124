// SPDX-License-Identifier: MIT
// The forward converters on arbitrary codes: never NULL (memory is not short
// here), never a text that reads back as another code, and beyond the codes
// near 0 that have names nothing but the unknown-value form.  The timestamp writer
// on arbitrary times and precisions: NULL exactly for microseconds out of
// range and years beyond an int, otherwise the text the C library's gmtime_r
// and snprintf give, which reads back as the time.
#include "input.h"
#include "kind_model.h"
#include "qvjson.hpp"
#include "time_model.h"
#include "widths.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    qvfuzz::Input input(data, size);
    const auto code = input.take<std::int32_t>();
    for (const qvtest::KindModel &kind : qvtest::kinds_as_written()) {
        const qvjson::json_ptr text(kind.forward(code));
        if (json_string_value(text.get()) == nullptr)
            qvfuzz::fail(kind.name, "no string for " + std::to_string(code));
        if (kind.reverse(text.get()) != code)
            qvfuzz::fail(kind.name, std::to_string(code) + " does not round-trip");
        if (forward_text(kind, code) != json_string_value(text.get()))
            qvfuzz::fail(kind.name, "unexpected text for " + std::to_string(code));
    }
    const qvjson::json_ptr status(json_ec_status(code));
    if (json_string_value(status.get()) == nullptr)
        qvfuzz::fail("json_ec_status", "no string for " + std::to_string(code));

    struct timeval tv = {};
    tv.tv_sec = input.take<time_t>();
    tv.tv_usec = input.take<suseconds_t>();
    const auto precision = input.take<std::size_t>();
    // Small microsecond counts and times within the calendar now and then,
    // as raw bytes rarely give them.
    if ((code & 1) != 0)
        tv.tv_usec = static_cast<suseconds_t>(static_cast<std::uint64_t>(tv.tv_usec) % 1000000U);
    if ((code & 2) != 0) {
        const auto seconds =
            static_cast<std::int64_t>(static_cast<std::uint64_t>(tv.tv_sec) % 253402300800U) -
            (code & 4) * 15533949200LL;
        tv.tv_sec = qvtest::clip_to_time_t(seconds);
    }
    const qvjson::json_ptr written(json_timeval(&tv, precision));
    const char *text = json_string_value(written.get());
    const std::string shown = std::to_string(tv.tv_sec) + "." + std::to_string(tv.tv_usec) +
                              " precision " + std::to_string(precision);

    struct tm fields = {};
    const bool fits =
        gmtime_r(&tv.tv_sec, &fields) != nullptr && fields.tm_year <= 2147483647 - 1900;
    const bool valid = tv.tv_usec >= 0 && tv.tv_usec <= 999999 && fits;
    if ((text != nullptr) != valid)
        qvfuzz::fail("json_timeval is NULL exactly for what it cannot write", shown);
    if (text == nullptr)
        return 0;
    if (qvtest::model_write(tv.tv_sec, tv.tv_usec, precision) != text)
        qvfuzz::fail("json_timeval agrees with gmtime_r and snprintf", shown + ": " + text);
    if (fields.tm_year + 1900 >= 1 && fields.tm_year + 1900 <= 9999) {
        struct timeval again = {};
        const long cut =
            precision >= 6
                ? 1
                : static_cast<long>(qvtest::power_of_ten(static_cast<int>(6 - precision)));
        const long kept = precision == 0 ? 0 : tv.tv_usec - tv.tv_usec % cut;
        if (json_timeval_value(written.get(), &again) == nullptr || again.tv_sec != tv.tv_sec ||
            again.tv_usec != kept)
            qvfuzz::fail("json_timeval's text reads back", shown + ": " + text);
    }
    return 0;
}
