// SPDX-License-Identifier: MIT
// What the fuzz targets of the reverse converters hold every kind to on a
// JSON value: its result is the kind's fallback or a code whose text reads
// back as the same code, as a brute-force model of the lookup says, on the
// names that the kind's forward converter writes; the reader that reports
// failure knows exactly the texts the model knows, with the same code.
#pragma once

#include "input.h"
#include "kind_model.h"
#include "qvjson.hpp"

#include <optional>
#include <string>

namespace qvfuzz {

inline void check_every_kind(const json_t *value)
{
    const char *text = json_string_value(value);
    for (const qvtest::KindModel &kind : qvtest::kinds_as_written()) {
        const int code = kind.reverse(value);
        if (code != qvtest::model_reverse(kind, text))
            fail(kind.name, "differs from the model: " + std::to_string(code));
        const std::optional<int> known = qvtest::parse_result(kind, value);
        if (known != qvtest::model_parse(kind, text))
            fail(kind.name, "the reader that reports failure differs from the model");
        if (known && *known != code)
            fail(kind.name, "_parse and _value read different codes");
        if (code == kind.fallback)
            continue;
        const qvjson::json_ptr written(kind.forward(code));
        if (written == nullptr)
            fail(kind.name, "forward converter gave NULL for " + std::to_string(code));
        if (kind.reverse(written.get()) != code)
            fail(kind.name, "code " + std::to_string(code) + " does not read back");
    }
}

}  // namespace qvfuzz
