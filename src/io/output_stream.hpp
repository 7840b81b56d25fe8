// SPDX-License-Identifier: MIT
// An output stream of the program's own, so that no C library is needed to write a line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Text gathers in a buffer and goes out in one write when flushed, or sooner when it is full.
class output_stream {
public:
    explicit output_stream(int fd) noexcept : fd_(fd) {}

    void put(std::string_view text) noexcept;
    // Writes `value` in decimal with at least `digits` digits, as printf's "%.<digits>d" does:
    // a minus sign for negative values, no plus sign, zeros in front where it is short. `digits`
    // counts from 0 (which writes nothing for a zero, as printf does) to 10.
    void put_number(std::int32_t value, int digits = 1) noexcept;

    // Writes out all that has gathered, waiting where the output is not ready; gives 0, or the
    // system's error number of the first write that failed (the rest is then dropped); a write
    // that writes nothing fails as a full device: ENOSPC, or on Windows ERROR_DISK_FULL.
    [[nodiscard]] int flush() noexcept;

private:
    int fd_;
    int error_ = 0;
    std::size_t used_ = 0;
    std::array<char, 128> buffer_{};
};
