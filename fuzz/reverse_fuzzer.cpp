// SPDX-License-Identifier: MIT
// The reverse converters of every kind on arbitrary JSON values: strings of
// arbitrary bytes (embedded NULs, invalid UTF-8) and values of every other
// kind.  Each result is the kind's fallback or a code whose text reads back
// as the same code, as a brute-force model of the lookup says, on the names
// that the kind's forward converter writes; the reader that reports failure
// knows exactly the texts the model knows, with the same code.
#include "input.h"
#include "kind_model.h"
#include "qvjson.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace {

json_t *make_value(qvfuzz::Input &input)
{
    const auto shape = input.take<std::uint8_t>();
    const std::string bytes = input.rest();
    switch (shape % 8) {
    case 0: return json_stringn(bytes.data(), bytes.size());  // NULL unless UTF-8
    case 1: return json_loadb(bytes.data(), bytes.size(), JSON_DECODE_ANY, nullptr);
    case 2: return json_integer(static_cast<json_int_t>(bytes.size()));
    case 3: return json_real(static_cast<double>(bytes.size()) / 3.0);
    case 4: return bytes.empty() ? json_null() : json_true();
    case 5: return json_pack("[s#]", bytes.data(), static_cast<int>(bytes.size()));
    default: return json_stringn_nocheck(bytes.data(), bytes.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    qvfuzz::Input input(data, size);
    const qvjson::json_ptr value(make_value(input));
    for (const qvtest::KindModel &kind : qvtest::kinds_as_written()) {
        const int code = kind.reverse(value.get());
        if (code != qvtest::model_reverse(kind, json_string_value(value.get())))
            qvfuzz::fail(kind.name, "differs from the model: " + std::to_string(code));
        const std::optional<int> known = qvtest::parse_result(kind, value.get());
        if (known != qvtest::model_parse(kind, json_string_value(value.get())))
            qvfuzz::fail(kind.name, "the reader that reports failure differs from the model");
        if (known && *known != code)
            qvfuzz::fail(kind.name, "_parse and _value read different codes");
        if (code == kind.fallback)
            continue;
        const qvjson::json_ptr text(kind.forward(code));
        if (text == nullptr)
            qvfuzz::fail(kind.name, "forward converter gave NULL for " + std::to_string(code));
        if (kind.reverse(text.get()) != code)
            qvfuzz::fail(kind.name, "code " + std::to_string(code) + " does not read back");
    }
    return 0;
}
