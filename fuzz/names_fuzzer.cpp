// SPDX-License-Identifier: MIT
// The reverse converters of every kind on texts near the names, which
// arbitrary bytes rarely come to: a name of some kind as its forward
// converter writes it, or the prefix of the unknown-value form, edited as
// the input says (bytes replaced, inserted or removed, the text cut short,
// doubled, or followed by a NUL and a name), then held to the model as
// reverse_check.h says.  Every edit is three bytes of input: what, where
// and which byte.
#include "input.h"
#include "kind_model.h"
#include "qvjson.hpp"
#include "reverse_check.h"

#include <cstdint>
#include <iterator>
#include <string>

namespace {

// The name of the kind at `pick` in the order of its codes; the prefix of
// the unknown-value form for the last value of `pick`.
std::string starting_text(const qvtest::KindModel &kind, std::uint8_t pick)
{
    if (pick == 0xFF || kind.names.empty())
        return "UnknownValue ";
    auto name = kind.names.begin();
    std::advance(name, pick % kind.names.size());
    return name->second;
}

constexpr std::size_t text_bound = 4096;

void edit(std::string &text, qvfuzz::Input &input)
{
    const auto what = input.take<std::uint8_t>();
    const std::size_t at = input.take<std::uint8_t>() % (text.size() + 1);
    const char byte = input.take<char>();
    switch (what % 6) {
    case 0:
        if (at < text.size())
            text[at] = byte;
        break;
    case 1: text.insert(at, 1, byte); break;
    case 2:
        if (at < text.size())
            text.erase(at, 1);
        break;
    case 3: text.resize(at); break;
    case 4:
        if (text.size() <= text_bound / 2)
            text += text;
        break;
    default: {
        const auto &kinds = qvtest::kinds_as_written();
        const qvtest::KindModel &other = kinds[static_cast<unsigned char>(byte) % kinds.size()];
        text += std::string(1, '\0') + starting_text(other, static_cast<std::uint8_t>(at));
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    qvfuzz::Input input(data, size);
    const auto &kinds = qvtest::kinds_as_written();
    const qvtest::KindModel &kind = kinds[input.take<std::uint8_t>() % kinds.size()];
    std::string text = starting_text(kind, input.take<std::uint8_t>());
    while (!input.empty() && text.size() <= text_bound)
        edit(text, input);
    const qvjson::json_ptr value(json_stringn_nocheck(text.data(), text.size()));
    qvfuzz::check_every_kind(value.get());
    return 0;
}
