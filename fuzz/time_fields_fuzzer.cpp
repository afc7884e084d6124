// SPDX-License-Identifier: MIT
// The timestamp reader on texts that the tests' generator of mutated
// timestamp texts (timestamp_texts.h) makes from the input, each choice
// taken off its front: the text of some fields, each number anywhere within
// what its width holds, as written or with its numbers, separators,
// fraction and suffix written otherwise.  Most of these texts read, as
// arbitrary bytes rarely do, so the calendar arithmetic and the usual
// text's direct path meet every value of every field.  The reading must be
// the one a model built on the C library's sscanf and timegm gives.
#include "input.h"
#include "qvjson.hpp"
#include "time_model.h"
#include "timestamp_texts.h"

#include <cstdint>
#include <string>

namespace {

// Each choice below n from the next byte, two or four, as n needs; 0 once
// the input has run out.
class InputChoices final : public qvtest::Choices {
  public:
    explicit InputChoices(qvfuzz::Input &input) : input_(input) {}

    std::uint32_t below(std::uint32_t n) override
    {
        if (n <= 0x100U)
            return input_.take<std::uint8_t>() % n;
        if (n <= 0x10000U)
            return input_.take<std::uint16_t>() % n;
        return input_.take<std::uint32_t>() % n;
    }

  private:
    qvfuzz::Input &input_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    qvfuzz::Input input(data, size);
    InputChoices choices(input);
    const std::string text = qvtest::timestamp_text(choices);

    const qvjson::json_ptr value(json_stringn(text.data(), text.size()));
    struct timeval tv = {12345, 678};
    const bool ok = json_timeval_value(value.get(), &tv) != nullptr;
    const qvtest::ModelReading model = qvtest::model_read(text.c_str());
    const std::string shown = '"' + text + "\" -> {" + std::to_string(tv.tv_sec) + ", " +
                              std::to_string(tv.tv_usec) + "}";
    if (ok != model.ok)
        qvfuzz::fail("reads exactly what the model reads", shown);
    if (tv.tv_sec != (ok ? model.seconds : 0) || tv.tv_usec != (ok ? model.microseconds : 0))
        qvfuzz::fail("agrees with the model", shown);
    if (json_time_t_value(value.get()) != (ok ? model.seconds : -1))
        qvfuzz::fail("json_time_t_value gives the seconds", shown);
    return 0;
}
