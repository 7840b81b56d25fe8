// SPDX-License-Identifier: MIT
// Texts kept as one text with offsets, built while compiling, so that nothing of them needs a
// relocation at start-up at any optimisation level: a table of pointers would be written at
// start-up, and the page it lies in be copied for it. The table of texts exists only while
// compiling.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

template <std::size_t count, std::size_t size>
struct packed_texts {
    std::array<char, size> characters{};
    // A text runs from its start to the next one's.
    std::array<std::uint16_t, count + 1> starts{};

    // The text at `index`, which is below `count`.
    [[nodiscard]] constexpr std::string_view operator[](std::size_t index) const noexcept {
        return {characters.data() + starts[index],
                static_cast<std::size_t>(starts[index + 1] - starts[index])};
    }
};

template <std::size_t count>
consteval std::size_t packed_size(const std::array<std::string_view, count>& texts) {
    std::size_t size = 0;
    for (const std::string_view text : texts) {
        size += text.size();
    }
    return size;
}

// `texts` one after another, in their order; `size` is packed_size(texts).
template <std::size_t size, std::size_t count>
consteval packed_texts<count, size> pack(const std::array<std::string_view, count>& texts) {
    packed_texts<count, size> packed;
    std::size_t used = 0;
    for (std::size_t index = 0; index < count; ++index) {
        packed.starts.at(index) = static_cast<std::uint16_t>(used);
        for (const char c : texts.at(index)) {
            packed.characters.at(used++) = c;
        }
    }
    packed.starts.back() = static_cast<std::uint16_t>(used);
    return packed;
}
