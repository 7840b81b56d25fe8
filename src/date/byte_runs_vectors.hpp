// SPDX-License-Identifier: MIT
// Runs measured a vector at a time, four vectors a turn, whatever the vectors' width: the
// vectors' forms give their operations as a type (`Vector`), and each form's file instantiates
// this with its own type, so that no code compiled for wider vectors is shared with another
// file. It uses nothing else for the same reason. Whole vectors only: the bytes short of one are
// for the caller.
#pragma once

#include "byte_runs.hpp"

#include <cstddef>

namespace byte_runs {

// The lanes whose byte lies from `least` to `most`. The vectors compare bytes as signed: shifted
// so that `least` is the lowest signed value, the range is one comparison.
template <typename Vector>
typename Vector::type lanes_in_range(typename Vector::type bytes, char least, char most) noexcept {
    constexpr int lowest = -128;
    const auto shifted = Vector::add(bytes, Vector::splat(static_cast<char>(lowest - least)));
    return Vector::less(shifted, Vector::splat(static_cast<char>(lowest + most - least + 1)));
}

template <typename Vector, byte_kind kind>
typename Vector::type members(typename Vector::type bytes) noexcept {
    if constexpr (kind == byte_kind::space) {
        return Vector::either(Vector::equal(bytes, Vector::splat(' ')),
                              lanes_in_range<Vector>(bytes, '\t', '\r'));
    } else if constexpr (kind == byte_kind::zero) {
        return Vector::equal(bytes, Vector::splat('0'));
    } else {
        return lanes_in_range<Vector>(bytes, '0', '9');
    }
}

// Whether every byte of the four vectors at `at` passes `test`, which marks the bytes that pass.
template <typename Vector, typename Test>
bool whole_block(const char* bytes, std::size_t at, Test test) noexcept {
    constexpr std::size_t width = Vector::width;
    const auto passed = Vector::both(
        Vector::both(test(Vector::load(bytes + at)), test(Vector::load(bytes + at + width))),
        Vector::both(test(Vector::load(bytes + at + 2 * width)),
                     test(Vector::load(bytes + at + 3 * width))));
    return Vector::lanes(passed) == Vector::all_lanes;
}

template <typename Vector, byte_kind kind>
bool block_of(const char* bytes, std::size_t at) noexcept {
    if constexpr (kind == byte_kind::space) {
        // Most runs of white space are blanks alone, which take one comparison a byte.
        if (whole_block<Vector>(bytes, at,
                                [](auto v) { return Vector::equal(v, Vector::splat(' ')); })) {
            return true;
        }
    }
    return whole_block<Vector>(bytes, at, [](auto v) { return members<Vector, kind>(v); });
}

// The run's length where it ends within the whole vectors of `bytes`; else the size of those
// vectors, for the caller to go on past them (ended_in_whole_vectors tells the two apart). The
// caller takes the first as it is, so that a vector that measures short shows.
template <typename Vector, byte_kind kind>
std::size_t in_whole_vectors(const char* bytes, std::size_t size) noexcept {
    constexpr std::size_t width = Vector::width;
    std::size_t at = 0;
    while (size - at >= 4 * width && block_of<Vector, kind>(bytes, at)) {
        at += 4 * width;
    }
    // The run ends in this block, or less than a block is left: a vector at a time from here.
    for (; size - at >= width; at += width) {
        if (const auto lanes = Vector::lanes(members<Vector, kind>(Vector::load(bytes + at)));
            lanes != Vector::all_lanes) {
            return at + Vector::first_clear(lanes);
        }
    }
    return at;
}

// Whether in_whole_vectors, in vectors of `width` bytes, gave `at` as the run's end rather than
// as the size of the whole vectors.
constexpr bool ended_in_whole_vectors(std::size_t at, std::size_t size,
                                      std::size_t width) noexcept {
    return at < size - size % width;
}

}  // namespace byte_runs
