// SPDX-License-Identifier: MIT
// Takes typed values off the front of a fuzzer's input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// The entry point every fuzz target defines.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace qvfuzz {

class Input {
  public:
    Input(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}

    // The next sizeof(T) bytes as a T, zero-filled where the input ends.
    template <typename T> T take()
    {
        T value{};
        const std::size_t n = size_ < sizeof value ? size_ : sizeof value;
        if (n > 0)
            std::memcpy(&value, data_, n);
        data_ += n;
        size_ -= n;
        return value;
    }

    bool empty() const { return size_ == 0; }

    // Whatever is left, as bytes.
    std::string rest()
    {
        std::string bytes(reinterpret_cast<const char *>(data_), size_);
        data_ += size_;
        size_ = 0;
        return bytes;
    }

  private:
    const std::uint8_t *data_;
    std::size_t size_;
};

// Stops the run with a message when a property fails; libFuzzer records the
// input as a crash.
[[noreturn]] void fail(const char *what, const std::string &detail);

}  // namespace qvfuzz
