// SPDX-License-Identifier: MIT
// The start-up's memcmp and memmove, called directly on every length up to a few of memcmp's
// sixteen-byte blocks, at every alignment, against byte loops: memcmp with one byte differing
// at each place, either way, and memmove between every two places of one buffer, so that it
// copies forward and backward over overlaps. Status 0 when every answer is right, 1 naming the
// first wrong one.
#include "say.hpp"

#include <array>
#include <cstddef>
#include <cstring>

namespace {

constexpr std::size_t longest = 80;
constexpr std::size_t alignments = 16;

// Through pointers that the compiler cannot see through, so that each call is the start-up's.
int (*volatile compare)(const void*, const void*, std::size_t) = &std::memcmp;
void* (*volatile move)(void*, const void*, std::size_t) = &std::memmove;

// A compiler barrier in each loop keeps it a loop rather than a call of the function tested.
void barrier() {
    asm volatile("" ::: "memory");
}

template <std::size_t size>
bool same(const std::array<unsigned char, size>& left,
          const std::array<unsigned char, size>& right) {
    for (std::size_t i = 0; i < size; ++i) {
        if (left[i] != right[i]) {
            return false;
        }
        barrier();
    }
    return true;
}

bool fail(std::string_view function, std::size_t size, std::size_t place) {
    say(function);
    say(": wrong for ");
    say_number(size);
    say(" bytes at ");
    say_number(place);
    say("\n");
    return false;
}

bool memcmp_answers() {
    std::array<unsigned char, longest + alignments> left{};
    std::array<unsigned char, longest + alignments> right{};
    for (std::size_t offset = 0; offset < alignments; ++offset) {
        for (std::size_t size = 0; size <= longest; ++size) {
            unsigned char* a = left.data() + offset;
            unsigned char* b = right.data() + (alignments - 1 - offset);
            for (std::size_t i = 0; i < size; ++i) {
                a[i] = b[i] = static_cast<unsigned char>(i * 7 + 1);
                barrier();
            }
            if (compare(a, b, size) != 0) {
                return fail("memcmp of equal bytes", size, offset);
            }
            for (std::size_t place = 0; place < size; ++place) {
                // The higher byte has its top bit set: bytes compare as unsigned.
                const unsigned char kept = b[place];
                b[place] = 0x80;
                a[place] = 0x01;
                const bool below = compare(a, b, size) < 0;
                const bool above = compare(b, a, size) > 0;
                a[place] = b[place] = kept;
                if (!below || !above) {
                    return fail("memcmp of bytes differing", size, place);
                }
            }
        }
    }
    return true;
}

bool memmove_answers() {
    constexpr std::size_t span = 2 * longest + alignments;
    std::array<unsigned char, span> buffer{};
    std::array<unsigned char, span> expected{};
    std::array<unsigned char, longest> moved{};
    for (std::size_t size = 0; size <= longest; size += size < 2 * alignments ? 1 : 7) {
        for (std::size_t from = 0; from + size <= span; ++from) {
            for (std::size_t to = 0; to + size <= span; ++to) {
                for (std::size_t i = 0; i < span; ++i) {
                    buffer[i] = expected[i] = static_cast<unsigned char>(i + 1);
                    barrier();
                }
                for (std::size_t i = 0; i < size; ++i) {
                    moved[i] = expected[from + i];
                    barrier();
                }
                for (std::size_t i = 0; i < size; ++i) {
                    expected[to + i] = moved[i];
                    barrier();
                }
                if (move(buffer.data() + to, buffer.data() + from, size) != buffer.data() + to ||
                    !same(buffer, expected)) {
                    return fail(to > from ? "memmove backward" : "memmove forward", size, to);
                }
            }
        }
    }
    return true;
}

}  // namespace

int main() {
    const bool compared = memcmp_answers();
    const bool moved = memmove_answers();
    return compared && moved ? 0 : 1;
}
