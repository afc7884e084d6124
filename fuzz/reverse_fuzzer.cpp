// SPDX-License-Identifier: MIT
// The reverse converters of every kind on arbitrary JSON values: strings of
// arbitrary bytes (embedded NULs, invalid UTF-8) and values of every other
// kind, held to the model as reverse_check.h says.
#include "input.h"
#include "qvjson.hpp"
#include "reverse_check.h"

#include <cstdint>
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
    qvfuzz::check_every_kind(value.get());
    return 0;
}
