// The forward converters on arbitrary codes: never NULL (memory is not short
// here), never a text that reads back as another code.
#include "input.h"
#include "kinds.h"
#include "qvjson.h"

#include <cstdint>
#include <string>

namespace {

struct JsonOwner {
    json_t *json;
    ~JsonOwner() { json_decref(json); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    qvfuzz::Input input(data, size);
    const auto code = input.take<std::int32_t>();
    for (const qvtest::Kind &kind : qvtest::all_kinds()) {
        const JsonOwner text{kind.forward(code)};
        if (json_string_value(text.json) == nullptr)
            qvfuzz::fail(kind.name, "no string for " + std::to_string(code));
        if (kind.reverse(text.json) != code)
            qvfuzz::fail(kind.name, std::to_string(code) + " does not round-trip");
        if (forward_text(kind, code) != json_string_value(text.json))
            qvfuzz::fail(kind.name, "unexpected text for " + std::to_string(code));
    }
    const JsonOwner status{json_ec_status(code)};
    if (json_string_value(status.json) == nullptr)
        qvfuzz::fail("json_ec_status", "no string for " + std::to_string(code));
    return 0;
}
