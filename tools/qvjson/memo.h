// SPDX-License-Identifier: MIT
// The codes of texts already read, for a conversion that depends on the
// text alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace qvcli {

// Up to 2048 texts of at most 71 bytes and their codes, in storage taken
// once: a text seen before costs a hash and a compare instead of a JSON
// value made and released.  A million names of job_state through decode
// took 0.15 s without it and take 0.04 s with it (mawk's table: 0.17 s).
// Once it is full, texts not in it are converted each time.
class Memo {
  public:
    Memo() : slots_(std::make_unique<Slot[]>(slot_count)) {}

    std::optional<int> find(std::string_view text) const noexcept
    {
        if (text.size() > text_max)
            return std::nullopt;
        const std::uint32_t hash = hash_of(text);
        for (std::size_t at = hash;; ++at) {
            const Slot &slot = slots_[at % slot_count];
            if (!slot.used)
                return std::nullopt;
            if (slot.hash == hash && std::string_view(slot.text, slot.size) == text)
                return slot.code;
        }
    }

    void add(std::string_view text, int code) noexcept
    {
        if (text.size() > text_max || count_ == slot_count / 2)
            return;
        const std::uint32_t hash = hash_of(text);
        std::size_t at = hash;
        while (slots_[at % slot_count].used)
            ++at;
        Slot &slot = slots_[at % slot_count];
        slot.used = true;
        slot.hash = hash;
        slot.code = code;
        slot.size = static_cast<unsigned char>(text.size());
        text.copy(slot.text, text.size());
        ++count_;
    }

  private:
    static constexpr std::size_t slot_count = 4096;
    static constexpr std::size_t text_max = 71;

    struct Slot {
        bool used;
        unsigned char size;
        std::uint32_t hash;
        int code;
        char text[text_max];
    };

    // FNV-1a.
    static std::uint32_t hash_of(std::string_view text) noexcept
    {
        std::uint32_t hash = 2166136261U;
        for (const char c : text)
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
        return hash;
    }

    std::unique_ptr<Slot[]> slots_;
    std::size_t count_ = 0;
};

}  // namespace qvcli
