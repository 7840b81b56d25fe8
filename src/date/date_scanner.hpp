// SPDX-License-Identifier: MIT
// Matches bytes against the pattern "%d /%d /%d" as the C library's formatted read does, except
// that a number out of the signed 32-bit range is refused rather than stored.
#pragma once

#include "entered_date.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class scan_outcome : std::uint8_t {
    needs_more,    // every byte so far fits, but the date is not complete yet
    complete,      // all three numbers are stored
    mismatch,      // input ended or stopped fitting before the third number was stored
    out_of_range,  // a number lies outside the signed 32-bit range
};

// Takes the bytes of a date in feeds of any size, so that input can be fed as it arrives.
class date_scanner {
public:
    // Takes bytes from the front of `bytes` while they fit the pattern and returns how many it
    // took. A byte that ends or breaks the pattern is not taken (it stays for the next reader);
    // a sign that no digit follows stays taken, as with the C library.
    [[nodiscard]] std::size_t feed(std::string_view bytes) noexcept;

    // Settles the outcome when the input has no more bytes.
    void end_of_input() noexcept;

    [[nodiscard]] scan_outcome outcome() const noexcept { return outcome_; }
    [[nodiscard]] bool settled() const noexcept { return outcome_ != scan_outcome::needs_more; }
    // How many numbers are stored in date(): month first, then day, then year.
    [[nodiscard]] int stored() const noexcept { return stored_; }
    [[nodiscard]] const entered_date& date() const noexcept { return date_; }

private:
    enum class step : std::uint8_t { before_number, after_sign, in_digits, before_slash };

    // Takes the run of bytes from `at` that cannot change the step; gives where it ends.
    std::size_t sweep(std::string_view bytes, std::size_t at) noexcept;
    // Whether `byte` was taken; on false the outcome may have been settled.
    bool take(unsigned char byte) noexcept;
    void start_digits(unsigned char digit) noexcept;
    void add_digit(unsigned char digit) noexcept;
    void end_number() noexcept;

    entered_date date_{};
    scan_outcome outcome_ = scan_outcome::needs_more;
    step step_ = step::before_number;
    int stored_ = 0;
    bool negative_ = false;
    // Capped just past the largest magnitude that fits, so that any run of digits is safe.
    std::uint64_t magnitude_ = 0;
};

struct scanned_date {
    scan_outcome outcome;
    int stored;  // numbers stored in date
    entered_date date;
    std::size_t taken;  // bytes taken from the front of the input
};

// Scans a whole input that ends where `input` ends.
[[nodiscard]] scanned_date scan_date(std::string_view input) noexcept;
