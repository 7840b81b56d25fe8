// SPDX-License-Identifier: MIT
// A program of the start-up's own objects whose pointers lie in dense and sparse runs, so that
// packed relative relocations take every form: addresses, bitmaps in a row, bitmaps with gaps,
// gaps that no bitmap spans. Every word is then compared with what the file holds plus the load
// bias (the run-time address of its target, which the code computes without a relocation), and
// every word between them must still be null. Status 0 when all hold, 1 naming the first wrong.
#include "say.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace {

constexpr std::size_t word_count = 1200;
char targets[word_count];

// Whether word `index` holds a pointer.
constexpr bool holds_pointer(std::size_t index) {
    if (index < 300) {
        return true;  // dense: several full bitmaps one after another
    }
    if (index < 500) {
        return index % 2 == 0;
    }
    if (index < 700) {
        return index % 63 == 0 || index % 64 == 0;  // at the edge of a bitmap's reach
    }
    if (index < 900) {
        return index == 800;  // alone, between gaps wider than a bitmap
    }
    return (index * 2654435761U >> 9) % 5 < 2;  // scattered
}

consteval std::array<char*, word_count> pointers_in_runs() {
    std::array<char*, word_count> words{};
    for (std::size_t index = 0; index < word_count; ++index) {
        words[index] = holds_pointer(index) ? &targets[index] : nullptr;
    }
    return words;
}

// One copy stays writable, one is made read-only after relocation.
constinit std::array<char*, word_count> writable_words = pointers_in_runs();
constinit const std::array<char*, word_count> read_only_words = pointers_in_runs();

bool all_relocated(std::string_view name, char* const* words) {
    asm("" : "+r"(words));  // read from memory, not folded from the initialiser
    for (std::size_t index = 0; index < word_count; ++index) {
        char* const expected = holds_pointer(index) ? &targets[index] : nullptr;
        if (words[index] != expected) {
            say(name);
            say(": word ");
            say_number(index);
            say(holds_pointer(index) ? " is not the relocated pointer\n" : " is no longer null\n");
            return false;
        }
    }
    return true;
}

}  // namespace

int main() {
    const bool writable = all_relocated("writable words", writable_words.data());
    const bool read_only = all_relocated("read-only words", read_only_words.data());
    return writable && read_only ? 0 : 1;
}
